/*
 * Supplies spin box editors for numeric cells and paints the double cells in two colours. An edit
 * runs from createEditor through setEditorData to setModelData, and these agree on the widget type
 * through EditorFor. Painting splits the display text at tailStart and draws the grey tail first,
 * then the significant part to its left.
 */
#include "SpinBoxDelegate.h"

#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAbstractItemView>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QPainter>
#include <QSpinBox>

#include <type_traits>

namespace {

constexpr int EditorMaximum = 1000000;
// Grid columns up to the material name are never painted grey.
constexpr int LastPlainColumn = 3;

// The static_casts below rely on this: an editor must come from createEditor of the same T.
template<class T>
using EditorFor = std::conditional_t<std::is_same<T, double>::value, QDoubleSpinBox, QSpinBox>;

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

} // namespace

template<class T> QColor SpinBoxDelegate<T>::zeroColor()
{
    return QColor(132, 132, 132);
}

template<class T> int SpinBoxDelegate<T>::tailStart(const QString &text)
{
    // "12.5000" gives 4, so "12.5" stays dark; "12.0000" gives 2 and greys ".0000"; "0.0000" gives
    // 1. An empty text starts at -1 and returns 0.
    int w = text.size() - 1;
    while (w > 0 && text.at(w) == QLatin1Char('0'))
        --w;
    if (w < 0)
        return 0;
    return text.at(w) == QLatin1Char('.') ? w : w + 1;
}

template<> void SpinBoxDelegate<double>::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    // The null test has to come first, since the later ones use view; the global Value is looked
    // up last, only for cells that could be grey.
    if (!view || index.column() <= LastPlainColumn || index == view->currentIndex()
        || !bool(*globalValue(QStringLiteral("GrayZeroes")))) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;

    painter->save();
    painter->setFont(option.font);
    const int split = tailStart(text);
    const QString main = text.left(split);
    const QString tail = text.mid(split);

    QRect r = option.rect.adjusted(0, 0, -2, 0);
    painter->setPen(zeroColor());
    // Drawn against the right edge, with the same font that measures it below.
    painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, tail);

    QColor textColor;
    textColor.setNamedColor(globalValue(QStringLiteral("TextColor"))->toString());
    painter->setPen(textColor);
    // Moves the right edge left by the tail's width, so the main part ends where the tail begins:
    // an edge at 98 with a tail 20 wide becomes 78.
    r.setRight(r.right() - QFontMetrics(painter->font()).size(Qt::TextSingleLine, tail).width());
    painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, main);
    painter->restore();
}

template<> void SpinBoxDelegate<int>::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    QItemDelegate::paint(painter, option, index);
}

template<class T>
QWidget *SpinBoxDelegate<T>::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                          const QModelIndex &) const
{
    auto *editor = new EditorFor<T>(parent);
    if constexpr (std::is_same<T, double>::value) {
        // Set before any value arrives, because QDoubleSpinBox rounds to its decimals and would
        // keep only two by default.
        editor->setDecimals(4);
        editor->setSingleStep(0.01);
    } else {
        editor->setSingleStep(1);
    }
    editor->setMinimum(0);
    editor->setMaximum(EditorMaximum);
    return editor;
}

template<class T> void SpinBoxDelegate<T>::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *spinBox = static_cast<EditorFor<T> *>(editor);
    const QVariant value = index.data(Qt::EditRole);
    if constexpr (std::is_same<T, double>::value)
        spinBox->setValue(value.toDouble());
    else
        spinBox->setValue(value.toInt());
}

template<class T>
void SpinBoxDelegate<T>::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    auto *spinBox = static_cast<EditorFor<T> *>(editor);
    // Takes in text that was typed but not yet turned into a value; without it the previous number
    // could be stored.
    spinBox->interpretText();
    // A double goes to the model as text with four decimals, 2.5 as "2.5000"; an int goes as a
    // number.
    if constexpr (std::is_same<T, double>::value)
        model->setData(index, QString::number(spinBox->value(), 'f', 4), Qt::EditRole);
    else
        model->setData(index, spinBox->value(), Qt::EditRole);
}

template<class T>
void SpinBoxDelegate<T>::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

// The template bodies live in this file, so another T needs a line here, an extern line in the
// header and its own paint, which has no general definition.
template class SpinBoxDelegate<double>;
template class SpinBoxDelegate<int>;
