#pragma once

#include <QString>
#include <QTableView>

class QAbstractButton;

// A table view whose corner button shows a caption, drawn like a header
// section and kept readable by widening the row header, and which announces
// every model it is given.
class TableView2 : public QTableView
{
    Q_OBJECT

public:
    explicit TableView2(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Shows the caption in the corner button; the row header becomes at
    // least as wide as a header section holding it.
    void setCornerText(const QString &text);
    QString cornerText() const { return caption; }

signals:
    void modelChanged(const QAbstractItemModel *model);

private:
    QAbstractButton *cornerButton() const;

    QString caption;
};
