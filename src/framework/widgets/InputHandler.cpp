#include "InputHandler.h"

#include "Presenter.h"
#include "Request.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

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
    bool ok = false;

    switch (request->kind) {
    case Request::Integer: {
        const int answer = QInputDialog::getInt(
            parent, request->caption(), request->text(), request->value.toInt(),
            request->minimum.toInt(), request->maximum.toInt(), 1, &ok, Qt::WindowFlags());
        if (ok)
            request->accept(answer);
        else
            request->reject();
        return;
    }
    case Request::Decimal: {
        const double answer = QInputDialog::getDouble(
            parent, request->caption(), request->text(), request->value.toDouble(),
            request->minimum.toDouble(), request->maximum.toDouble(), 4, &ok, Qt::WindowFlags());
        if (ok)
            request->accept(answer);
        else
            request->reject();
        return;
    }
    case Request::Text: {
        const QString answer
            = QInputDialog::getText(parent, request->caption(), request->text(), QLineEdit::Normal,
                                    request->value.toString(), &ok, Qt::WindowFlags(), Qt::ImhNone);
        if (ok)
            request->accept(answer);
        else
            request->reject();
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
