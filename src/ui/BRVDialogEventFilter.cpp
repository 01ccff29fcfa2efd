/*
 * Hooks itself into the widgets of a dialog that carry help texts and shows those texts on mouse
 * events. The set of widgets is fixed in the constructor, while the texts are read afresh at each
 * event.
 */
#include "BRVDialogEventFilter.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWhatsThis>
#include <QWidget>

BRVDialogEventFilter::BRVDialogEventFilter(QWidget *dialog, QLabel *statusLabel)
    : QObject(dialog)
    , statusLabel(statusLabel)
{
    // Without a dialog the filter has no parent and watches nothing.
    if (!dialog)
        return;
    const QList<QWidget *> widgets = dialog->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->whatsThis().isEmpty() && widget->statusTip().isEmpty())
            continue;
        widget->installEventFilter(this);
        // Without tracking, a widget gets move events just while a button is held down.
        widget->setMouseTracking(true);
    }
}

BRVDialogEventFilter::~BRVDialogEventFilter() = default;

bool BRVDialogEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::RightButton && mouse->button() != Qt::MiddleButton)
            return false;
        QWhatsThis::showText(mouse->globalPos(), widget->whatsThis(), widget);
        // The release is consumed here; a left release goes on to the widget.
        return true;
    }
    case QEvent::MouseMove:
        // The move still reaches the widget, so that sliders and the like
        // keep following a drag.
        if (statusLabel)
            statusLabel->setText(widget->statusTip());
        return false;
    default:
        return false;
    }
}
