#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class Presenter;
class Request;

// Shows the standard dialog a Request asks for, modally and parented to its
// form, and answers the request before onRequest() returns.
class InputHandler : public QObject
{
    Q_OBJECT

public:
    // Becomes a child of the presenter and serves its request(Request*) signal.
    InputHandler(QWidget *dialogParent, Presenter *presenter);

public slots:
    void onRequest(Request *request);

private:
    // Guarded: a form may be destroyed while its presenter lives on; the
    // dialogs are then shown without a parent.
    QPointer<QWidget> dialogParent;
};
