#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;
class QWidget;

// Joins a search line edit to the list or table that shows what is searched
// for. In the line edit: a click or focus-in selects the whole text; Return
// or Enter emits enterInLineEdit; Up or Down moves the focus to the view; "="
// after some text emits equalInLineEdit and is not typed. In the view:
// Return, Enter, "=", "-" or "+" emit enterInItemView; Left, Right or Escape
// move the focus to the line edit; Backspace or Delete emit deleteInItemView.
// Keys are told by their code alone. Only the "=" in a non-empty line is
// consumed; every other event still reaches its widget.
class BRVListEventFilter : public QObject
{
    Q_OBJECT

public:
    // Installs itself on the line edit, then on the view; the parent owns it.
    BRVListEventFilter(QLineEdit *lineEdit, QWidget *itemView, QObject *parent);
    ~BRVListEventFilter() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void enterInLineEdit(QString text);
    void equalInLineEdit(QString text);
    void enterInItemView();
    void deleteInItemView();

private:
    bool lineEditEvent(QEvent *event);
    bool itemViewEvent(QEvent *event);
    // Selects the line edit's text once the edit has handled the click or the focus.
    void selectAllLater();

    QPointer<QLineEdit> lineEdit;
    QPointer<QWidget> itemView;
};
