#pragma once

#include <QObject>
#include <QPointer>

class QLabel;
class QWidget;

// Gives a dialog a status line: while the mouse moves over one of its widgets
// that has a what's-this text or a status tip, the label shows the widget's
// status tip; a right or middle click on such a widget shows its what's-this
// text. Widgets added after construction are not watched.
class BRVDialogEventFilter : public QObject
{
    Q_OBJECT

public:
    // The dialog is the parent.
    BRVDialogEventFilter(QWidget *dialog, QLabel *statusLabel);
    ~BRVDialogEventFilter() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QLabel> statusLabel;
};
