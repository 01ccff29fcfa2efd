#pragma once

#include <QItemDelegate>

// Edits a numeric cell with a spin box from 0 to 1000000: four decimals for
// double, whole numbers for int.
//
// The double delegate also paints formula quantities with their trailing
// zeros in grey, while the global Value "GrayZeroes" is true: in a view that
// is its parent, every cell right of the material name except the view's
// current one shows its significant part in the colour named by the global
// Value "TextColor" and the trailing zeros (from the decimal point when
// nothing significant follows it) in grey, without background, selection or
// focus frame; an empty cell paints nothing. Both Values are read at every
// paint. Everything else is painted by QItemDelegate.
template<class T> class SpinBoxDelegate : public QItemDelegate
{
public:
    explicit SpinBoxDelegate(QObject *parent = nullptr)
        : QItemDelegate(parent)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // The grey of the trailing zeros.
    static QColor zeroColor();
    // Where the grey tail of `text` starts: after its last character that is
    // not '0', or at that character when it is the decimal point; the first
    // character is never part of the tail.
    static int tailStart(const QString &text);
};

template<>
void SpinBoxDelegate<double>::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const;
template<>
void SpinBoxDelegate<int>::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const;

extern template class SpinBoxDelegate<double>;
extern template class SpinBoxDelegate<int>;
