#include "InputHandler.h"

#include "Presenter.h"
#include "Request.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace {

// Runs the question at a width that shows its whole caption in the title
// bar: the window manager cuts a caption that is wider than the window, and
// a short question would show only the ends of a long caption. The margin
// leaves room for the title bar's icon and buttons.
int runWithFullCaption(QInputDialog &dialog)
{
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int captionWidth = title.horizontalAdvance(dialog.windowTitle()) + 160;
    // The dialog's layout fixes its size from its contents: the label,
    // which spans the dialog, carries the width.
    if (auto *label = dialog.findChild<QLabel *>())
        label->setMinimumWidth(qMax(label->minimumWidth(), captionWidth));
    return dialog.exec();
}

} // namespace

InputHandler::InputHandler(QWidget *dialogParent, Presenter *presenter)
    : QObject(presenter)
    , dialogParent(dialogParent)
{
    if (presenter)
        connect(presenter, &Presenter::request, this, &InputHandler::onRequest);
}

void InputHandler::onRequest(Request *request)
{
    if (!request)
        return;
    QWidget *parent = dialogParent.data();

    switch (request->kind) {
    case Request::Integer:
    case Request::Decimal:
    case Request::Text: {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(request->caption());
        dialog.setLabelText(request->text());
        if (request->kind == Request::Integer) {
            dialog.setIntRange(request->minimum.toInt(), request->maximum.toInt());
            dialog.setIntValue(request->value.toInt());
            dialog.setIntStep(1);
        } else if (request->kind == Request::Decimal) {
            dialog.setDoubleDecimals(4);
            dialog.setDoubleRange(request->minimum.toDouble(), request->maximum.toDouble());
            dialog.setDoubleValue(request->value.toDouble());
        } else {
            dialog.setTextEchoMode(QLineEdit::Normal);
            dialog.setTextValue(request->value.toString());
            dialog.setInputMethodHints(Qt::ImhNone);
        }
        if (runWithFullCaption(dialog) != QDialog::Accepted)
            request->reject();
        else if (request->kind == Request::Integer)
            request->accept(dialog.intValue());
        else if (request->kind == Request::Decimal)
            request->accept(dialog.doubleValue());
        else
            request->accept(dialog.textValue());
        return;
    }
    case Request::OpenFile:
    case Request::SaveFile: {
        const QString path = request->kind == Request::OpenFile
            ? QFileDialog::getOpenFileName(parent, request->caption(), request->value.toString(),
                                           request->minimum.toString())
            : QFileDialog::getSaveFileName(parent, request->caption(), request->value.toString(),
                                           request->minimum.toString());
        if (!path.isEmpty())
            request->accept(path);
        else
            request->reject();
        return;
    }
    default:
        break;
    }

    QMessageBox box(QMessageBox::Question, request->caption(), request->text(),
                    QMessageBox::Yes | QMessageBox::No, parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setModal(true);
    const bool yes = box.exec() == QMessageBox::Yes;
    if (request->kind == Request::YesNo)
        request->accept(yes);
    else if (yes)
        request->accept();
    else
        request->reject();
}
