/*
 * Drives four setting commands with scripted answers and reads the outcome from the program's
 * globals, the commands' titles and the request log. One started presenter serves the whole run,
 * so what one row changes is still there for the next: init() clears the log and the two notice
 * texts before each row, and settings() puts back the number it found. The last test follows one
 * setting further, to the timer that uses it.
 */
#include "../brelvikpresenter/StartedPresenter.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// The four view and printing settings: the question of each, its limits, and
// what an answer stores, titles and reports.
class TestViewSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.start(); }
    void init()
    {
        // settings() compares the complete list of captions with a single entry, so a question
        // left over from an earlier row would fail it.
        m_app.requests->reset();
        global("Message") = QString();
        global("Status") = QString();
    }
    void settings_data();
    void settings();
    void filterDelayReachesTheFilterTimer();

private:
    StartedPresenter m_app;
};

void TestViewSettings::settings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("report");
    QTest::newRow("lines per page")
        << "LinesPerPage" << "SetLinesPerPage" << "Print Formula Lines/Page"
        << "Printing formulas - line to print / page\nThis sets the number\nof materials to print per page\nwhen "
           "printing formulas"
        << 20 << 200 << "Print Formula Lines/page %1" << "Formula printing lines per page set to %1";
    QTest::newRow("filter delay") << "FilterDelay" << "SetFilterDelay" << "Filter delay"
                                  << "Delay before search starts in materials and formulas input\n(milliseconds)"
                                  << 200 << 2000 << "Filter delay (%1 ms)" << "Filter delay set to %1 ms";
    // In title and report, %1 takes the stored number and the bare % after it is kept: 80 gives
    // "Grid Row Height 80%".
    QTest::newRow("grid row height") << "GridRowHeight" << "SetGridRowHeight" << "Grid Row Height"
                                     << "Row height %" << 80 << 300 << "Grid Row Height %1%"
                                     << "Grid row height size set to %1%";
    QTest::newRow("font size") << "FontSize" << "SetFontSize" << "Set Font Size" << "Font size %" << 75 << 150
                               << "&Font size %1%" << "Font size set to %1%";
}

void TestViewSettings::settings()
{
    QFETCH(QString, setting);
    QFETCH(QString, command);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(QString, title);
    QFETCH(QString, report);
    ScriptedRequests &asked = *m_app.requests;
    Command *own = m_app.presenter()->command(command);
    QSignalSpy titles(own, &Command::textChanged);
    const int current = global(setting).variant().toInt();

    // The offered value accepted unchanged: only the notice.
    asked.answers = { current };
    own->execute();
    QCOMPARE(asked.captions, QStringList { caption });
    QCOMPARE(asked.texts.value(0), text);
    QCOMPARE(asked.defaults.value(0).toInt(), current);
    QCOMPARE(asked.minimums.value(0).toInt(), minimum);
    QCOMPARE(asked.maximums.value(0).toInt(), maximum);
    QCOMPARE(globalText("Message"), QString("No changes have been made"));
    QCOMPARE(globalText("Status"), QString());
    QVERIFY(titles.isEmpty());

    // Both limits are answers that are taken.
    for (int n : { minimum, maximum }) {
        // The value found at the start must differ from the minimum: an unchanged answer emits no
        // title, and titles.last() needs an entry.
        asked.answers = { n };
        own->execute();
        QCOMPARE(global(setting).variant().toInt(), n);
        QCOMPARE(titles.last().at(0).toString(), title.arg(n));
        QCOMPARE(globalText("Status"), report.arg(n));
    }
    // Called by name, for example setFilterDelay, so the setter has to be known to the
    // meta-object. The result of the call is dropped; a failed call shows in the next comparison,
    // because the global would still hold the maximum.
    m_app.presenter()->metaObject()->invokeMethod(m_app.presenter(),
                                                  qPrintable("set" + setting), Q_ARG(int, current));
    QCOMPARE(global(setting).variant().toInt(), current);
}

void TestViewSettings::filterDelayReachesTheFilterTimer()
{
    m_app.requests->answers = { 1500 };
    m_app.presenter()->onSetFilterDelay();
    QCOMPARE(m_app.form->caption("SetFilterDelay"), QString("Filter delay (1500 ms)"));
    QCOMPARE(globalText("Status"), QString("Filter delay set to 1500 ms"));
    // The timer is found by its object name among the presenter's children, so renaming or
    // reparenting it breaks this test.
    auto *timer = m_app.presenter()->findChild<QTimer *>("filterTimer");
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 1500);
}

BRELVIK_TEST_MAIN(TestViewSettings)
#include "tst_viewsettings.moc"
