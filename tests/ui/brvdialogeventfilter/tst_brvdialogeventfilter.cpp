/*
 * Sends mouse events to the widgets of a small dialog and checks what the event filter writes to
 * the status label, and that dragging and left clicks keep working. Every test builds its own
 * Dialog, so the tests share no state. Most events go straight to a widget through send(), which
 * passes them through its event filters before the widget sees them.
 */
#include "BRVDialogEventFilter.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QtTest>

#include <memory>

namespace {

void send(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// A dialog with a status line, a slider and a button that have tips, and a
// line edit without any.
struct Dialog
{
    // The layout reparents the four widgets to the dialog, so deleting it deletes them too.
    std::unique_ptr<QDialog> dialog { new QDialog };
    QLabel *status = new QLabel;
    QSlider *slider = new QSlider(Qt::Horizontal);
    QPushButton *button = new QPushButton("Go");
    QLineEdit *plain = new QLineEdit;

    Dialog()
    {
        auto *layout = new QVBoxLayout(dialog.get());
        layout->addWidget(slider);
        layout->addWidget(button);
        layout->addWidget(plain);
        layout->addWidget(status);
        slider->setRange(0, 100);
        slider->setFixedWidth(220);
        slider->setStatusTip("Strength of the note");
        button->setWhatsThis("Starts the run");
        button->setStatusTip(QString());
        new BRVDialogEventFilter(dialog.get(), status);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }
};

class TestBRVDialogEventFilter : public QObject
{
    Q_OBJECT

private slots:
    void moveShowsTheStatusTip();
    void sliderStillDrags();
    void widgetsWithoutTextsAreNotWatched();
    void rightOrMiddleClickShowsWhatsThis_data();
    void rightOrMiddleClickShowsWhatsThis();
    void leftClickStillClicks();
};

void TestBRVDialogEventFilter::moveShowsTheStatusTip()
{
    Dialog d;
    // Without mouse tracking Qt delivers moves only while a button is held. The event sent below
    // bypasses that rule, so tracking is checked on its own.
    QVERIFY(d.slider->hasMouseTracking());
    send(d.slider, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    QCOMPARE(d.status->text(), QString("Strength of the note"));
    // A watched widget with an empty tip empties the line.
    send(d.button, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    QCOMPARE(d.status->text(), QString());
}

void TestBRVDialogEventFilter::sliderStillDrags()
{
    Dialog d;
    // At value 0 the handle is at the left end, so x = 4 is meant to land on it and not on the
    // groove.
    const QPoint handle(4, d.slider->height() / 2);
    send(d.slider, QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    send(d.slider, QEvent::MouseMove, QPoint(110, handle.y()), Qt::NoButton, Qt::LeftButton);
    send(d.slider, QEvent::MouseMove, QPoint(180, handle.y()), Qt::NoButton, Qt::LeftButton);
    send(d.slider, QEvent::MouseButtonRelease, QPoint(180, handle.y()), Qt::LeftButton,
         Qt::NoButton);
    QCOMPARE(d.status->text(), QString("Strength of the note"));
    // The drag covers 180 - 4 = 176 of 220 pixels, about 80 of the 100 steps, so 50 leaves room
    // for differences between styles.
    QVERIFY2(d.slider->value() > 50, qPrintable(QString::number(d.slider->value())));
}

void TestBRVDialogEventFilter::widgetsWithoutTextsAreNotWatched()
{
    Dialog d;
    // A known text tells an untouched label from one that was cleared.
    d.status->setText("before");
    send(d.plain, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    QCOMPARE(d.status->text(), QString("before"));
}

void TestBRVDialogEventFilter::rightOrMiddleClickShowsWhatsThis_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void TestBRVDialogEventFilter::rightOrMiddleClickShowsWhatsThis()
{
    QFETCH(int, button);
    Dialog d;
    QSignalSpy clicked(d.button, &QPushButton::clicked);
    send(d.button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::MouseButton(button),
         Qt::NoButton);
    // The dialog is already one top-level widget, so a popup or a second top-level widget counts
    // as the text appearing. The check polls because it may open late.
    QTRY_VERIFY(QApplication::activePopupWidget() || QApplication::topLevelWidgets().size() > 1);
    QWhatsThis::hideText();
    QCOMPARE(clicked.count(), 0);
}

void TestBRVDialogEventFilter::leftClickStillClicks()
{
    Dialog d;
    QSignalSpy clicked(d.button, &QPushButton::clicked);
    QTest::mouseClick(d.button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

BRELVIK_TEST_MAIN(TestBRVDialogEventFilter)
#include "tst_brvdialogeventfilter.moc"
