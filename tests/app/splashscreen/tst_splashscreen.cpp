/*
 * Checks the start-up splash: the message it paints, the hand-over to the main window, its giving
 * way to message boxes, and the reading of the program version. Tests set the message through the
 * global value SplashText and judge it by message() and by counting dark pixels on a white
 * picture. The hand-over needs both a main window and setClosable(true), and happens once until
 * setMainWindow() is called again. SplashText is registered once and shared by the tests, so those
 * that set it empty it again at their end.
 */
#include "BrelvikConfig.h"
#include "ModalAnswer.h"
#include "ProgramEntry.h"
#include "Singleton.h"
#include "SplashScreen2.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QElapsedTimer>
#include <QFile>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Q_INIT_RESOURCE must not be used inside a namespace, so this wrapper stands outside the unnamed
// one below.
static void initResources()
{
    Q_INIT_RESOURCE(brelvik);
}

namespace {

// The pointer is dereferenced unchecked; SplashText, the one name used here, is registered in
// initTestCase().
Value &global(const QString &name)
{
    return *(*Singleton<ValueRepository>::instance())[name];
}

// White throughout, so a dark pixel found on the splash can only come from the message.
QPixmap whitePicture()
{
    QPixmap picture(400, 200);
    picture.fill(Qt::white);
    return picture;
}

// The dark pixels of the splash as shown, counted in the bottom-left corner
// (bottom half, left third) and in the rest.
QPair<int, int> darkPixels(SplashScreen2 &splash)
{
    // The loops take their bounds from the grabbed image, which is larger than the picture on a
    // scaled display.
    const QImage image = splash.grab().toImage();
    int inCorner = 0, elsewhere = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Grey values run from 0 for black to 255 for white; those up to 60 count as dark, so
            // the pale edges of smoothed letters are left out.
            if (qGray(image.pixel(x, y)) > 60)
                continue;
            // For an image of 400 by 200 the corner is x from 0 to 132 (400 / 3 gives 133) and y
            // from 100 to 199.
            if (x < image.width() / 3 && y >= image.height() / 2)
                ++inCorner;
            else
                ++elsewhere;
        }
    }
    return { inCorner, elsewhere };
}

} // namespace

// Qt Test runs the slots in the order declared; the ones ending in _data supply the rows of the
// slot they are named after.
class TestSplashScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void splashText();
    void closeMessagesArePaintedAtIntervals();
    void clicksBeforeClosableDoNothing();
    void clickFinishes_data();
    void clickFinishes();
    void finishesOnceUntilGivenTheWindowAgain();
    void mainWindowGetsItsStoredGeometry();
    void boxDuringStartUpStandsAboveTheSplash_data();
    void boxDuringStartUpStandsAboveTheSplash();

    void version_data();
    void version();
    void versionResource();
    void splashPicture();

private:
    std::unique_ptr<SplashScreen2> shownSplash();
};

void TestSplashScreen::initTestCase()
{
    // Must come before splashPicture() loads :/images/splash.png, which would otherwise yield a
    // null pixmap if nothing else had registered it.
    initResources();
    auto *text = new Value(QString());
    text->setObjectName(QStringLiteral("SplashText"));
    Singleton<ValueRepository>::instance()->insert(QStringLiteral("SplashText"), text);
}

// Returns null when the window does not appear, as QVERIFY cannot be used in a function that
// returns a value. Callers check the pointer before they go on.
std::unique_ptr<SplashScreen2> TestSplashScreen::shownSplash()
{
    auto splash = std::make_unique<SplashScreen2>(whitePicture(), Qt::SplashScreen);
    splash->show();
    if (!QTest::qWaitForWindowExposed(splash.get()))
        return nullptr;
    return splash;
}

void TestSplashScreen::splashText()
{
    auto splash = shownSplash();
    QVERIFY(splash);
    // Without a message the corner is empty, so the pixels counted next belong to the text.
    QCOMPARE(darkPixels(*splash).first, 0);

    global("SplashText") = QStringLiteral("Loading");
    // The message must be there as soon as the assignment returns; no event loop runs in between.
    QCOMPARE(splash->message(), QStringLiteral("Loading"));
    const auto dark = darkPixels(*splash);
    QVERIFY(dark.first > 20);
    QCOMPARE(dark.second, 0);

    global("SplashText") = QString();
    QVERIFY(splash->message().isEmpty());
    QCOMPARE(darkPixels(*splash).first, 0);
}

// Records the message of each paint of a widget.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(SplashScreen2 *splash)
        : m_splash(splash)
    {
        // The filter is installed on the splash but owned by the test, where it is declared after
        // the splash and so goes first; Qt drops a filter that is destroyed.
        splash->installEventFilter(this);
    }
    QStringList painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter runs before the widget handles the event, so this is the message the paint is
        // about to draw.
        if (watched == m_splash && event->type() == QEvent::Paint)
            painted << m_splash->message();
        // False passes the event on; true would swallow the paint and leave the splash undrawn.
        return false;
    }

private:
    SplashScreen2 *m_splash;
};

// The materials load reports each percent: the messages are taken at once,
// painted at most every 50 ms, and the last one is painted in the end.
void TestSplashScreen::closeMessagesArePaintedAtIntervals()
{
    auto splash = shownSplash();
    QVERIFY(splash);
    PaintWatch watch(splash.get());
    QElapsedTimer clock;
    clock.start();
    for (int percent = 1; percent <= 100; ++percent) {
        global("SplashText") = QStringLiteral("Loading materials: %1 %").arg(percent);
        QCOMPARE(splash->message(), QStringLiteral("Loading materials: %1 %").arg(percent));
    }
    // Taken right after the loop, so the allowance covers just the time in which the messages were
    // set.
    const qint64 spent = clock.elapsed();
    // One paint per full 50 ms and two more: after 120 ms, 120 / 50 gives 2 and up to 4 paints
    // pass. Tying the limit to the time spent keeps the test valid on a slow machine.
    QVERIFY2(watch.painted.size() <= 2 + spent / 50,
             qPrintable(QStringLiteral("%1 paints in %2 ms").arg(watch.painted.size()).arg(spent)));
    // The last message may still be waiting for its interval, so the event loop has to run until
    // it is painted. The test for an empty list comes first because last() needs an element.
    QTRY_VERIFY(!watch.painted.isEmpty()
                && watch.painted.last() == QStringLiteral("Loading materials: 100 %"));

    // Clearing is painted at once.
    const int paints = watch.painted.size();
    // The count is taken just before and compared just after, with no event loop between, so the
    // paint has to happen within this assignment.
    global("SplashText") = QString();
    QVERIFY(watch.painted.size() > paints);
    QCOMPARE(watch.painted.last(), QString());
    QCOMPARE(darkPixels(*splash).first, 0);
}

void TestSplashScreen::clicksBeforeClosableDoNothing()
{
    auto splash = shownSplash();
    QVERIFY(splash);
    QMainWindow window;
    splash->setMainWindow(&window);
    // The splash has its window but was never made closable, so none of the three kinds of click
    // may finish it.
    QTest::mousePress(splash.get(), Qt::LeftButton);
    QTest::mouseRelease(splash.get(), Qt::LeftButton);
    QTest::mouseDClick(splash.get(), Qt::LeftButton);
    QVERIFY(splash->isVisible());
    QVERIFY(!window.isVisible());

    // Closable but without a window: still nothing.
    SplashScreen2 alone(whitePicture(), Qt::SplashScreen);
    alone.setClosable(true);
    alone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&alone));
    QTest::mouseClick(&alone, Qt::LeftButton);
    QVERIFY(alone.isVisible());
}

void TestSplashScreen::clickFinishes_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("press") << 0;
    QTest::newRow("release") << 1;
    QTest::newRow("double-click") << 2;
}

// The events are built by hand so that one kind arrives alone; QTest::mouseClick would send a
// press and a release together and hide which of them finished the splash. sendEvent() delivers
// directly, so the checks need no waiting.
void TestSplashScreen::clickFinishes()
{
    QFETCH(int, kind);
    auto splash = shownSplash();
    QVERIFY(splash);
    QMainWindow window;
    splash->setMainWindow(&window);
    splash->setClosable(true);
    const QPoint at(10, 10);
    if (kind == 0) {
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(splash.get(), &press);
    } else if (kind == 1) {
        // The button is already up when a release arrives, hence NoButton for the buttons still
        // held.
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(splash.get(), &release);
    } else {
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(splash.get(), &twice);
    }
    QVERIFY(window.isVisible());
    QVERIFY(!splash->isVisible());
    QVERIFY(splash->isFinished());
}

void TestSplashScreen::finishesOnceUntilGivenTheWindowAgain()
{
    auto splash = shownSplash();
    QVERIFY(splash);
    QMainWindow window;
    splash->setMainWindow(&window);
    // Too early a call must not use up the one hand-over: the same call shows the window once the
    // splash is closable.
    splash->finish();
    QVERIFY2(!window.isVisible(), "finished before it was closable");
    splash->setClosable(true);
    splash->finish();
    QVERIFY(window.isVisible());

    // As the change of database does: the window hides, the splash shows again.
    window.hide();
    splash->show();
    // Showing the splash again is not enough to repeat the hand-over; the window stays hidden
    // until setMainWindow() is called. Being closable carries over and is not set again.
    splash->finish();
    QVERIFY(!window.isVisible());
    splash->setMainWindow(&window);
    splash->finish();
    QVERIFY(window.isVisible());
    QVERIFY(!splash->isVisible());
}

void TestSplashScreen::mainWindowGetsItsStoredGeometry()
{
    QMainWindow window;
    window.setObjectName(QStringLiteral("MainWindow"));
    window.setGeometry(120, 90, 640, 420);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Read back after the window is exposed, because the platform may have changed the geometry
    // asked for.
    const QRect stored = window.geometry();
    Singleton<BrelvikConfig>::instance()->saveWindow(&window);
    window.hide();
    // Moved and resized while hidden, so the stored geometry can return only if finish() brings it
    // back.
    window.setGeometry(10, 10, 300, 200);

    auto splash = shownSplash();
    QVERIFY(splash);
    splash->setMainWindow(&window);
    splash->setClosable(true);
    splash->finish();
    QVERIFY(window.isVisible());
    QTRY_COMPARE(window.geometry(), stored);
}

// The number picks the owner of the box in the test: 0 the form, 1 the main window, anything else
// no parent.
void TestSplashScreen::boxDuringStartUpStandsAboveTheSplash_data()
{
    QTest::addColumn<int>("parent");
    QTest::newRow("error of the start-up form") << 0;
    QTest::newRow("question of the hidden main window") << 1;
    QTest::newRow("box without a parent") << 2;
}

// The splash stays on top of everything: a question asked while it stands
// would open under it and the start would seem to hang.
void TestSplashScreen::boxDuringStartUpStandsAboveTheSplash()
{
    QFETCH(int, parent);
    auto splash = std::make_unique<SplashScreen2>(whitePicture(),
                                                  Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    splash->show();
    QVERIFY(QTest::qWaitForWindowExposed(splash.get()));
    QMainWindow window;
    splash->setMainWindow(&window);
    // The start-up form is a window of the splash, shown without blocking:
    // the splash stays with it.
    QDialog form(splash.get(), Qt::Dialog | Qt::WindowStaysOnTopHint);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(splash->isVisible());

    QWidget *owner = parent == 0 ? static_cast<QWidget *>(&form)
                                 : parent == 1 ? static_cast<QWidget *>(&window) : nullptr;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Import"),
                    QStringLiteral("Import the data of an older installation?"),
                    QMessageBox::Yes | QMessageBox::No, owner);
    // Both start at the failing value, so a callback that never ran cannot pass for success.
    bool active = false, splashShown = true;
    // Set up before exec(), which blocks until the box is answered. The callback just records what
    // it sees, since a failed QVERIFY in it would leave the lambda and not the test, with the box
    // still open.
    ModalAnswer<QMessageBox> answer([&](QMessageBox *shown) {
        active = QTest::qWaitFor([&] { return QApplication::activeWindow() == shown; }, 2000);
        splashShown = splash->isVisible();
        shown->done(QMessageBox::No);
    });
    QCOMPARE(box.exec(), int(QMessageBox::No));
    QVERIFY(answer.seen());
    QVERIFY(active);
    QVERIFY(!splashShown);
    // Answered, the start goes on under the splash and its form.
    QVERIFY(splash->isVisible());
    QVERIFY(form.isVisible());
    // Hiding for the box must not count as the hand-over, which is still to come below.
    QVERIFY(!splash->isFinished());

    // Once the program is entered, a box has no splash to move.
    splash->setClosable(true);
    splash->finish();
    QMessageBox later(QMessageBox::Information, QStringLiteral("Info"), QStringLiteral("Saved"),
                      QMessageBox::Ok, &window);
    ModalAnswer<QMessageBox> close([](QMessageBox *shown) { shown->done(QMessageBox::Ok); });
    later.exec();
    QVERIFY(close.seen());
    // After the hand-over the answered box must not bring the splash back, as it did above.
    QVERIFY(!splash->isVisible());
}

void TestSplashScreen::version_data()
{
    QTest::addColumn<QByteArray>("content");
    // Tells a missing file from an empty one: the first gives the fallback 24.4.0, the second an
    // empty version.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("version");

    QTest::newRow("blanks and line ends") << QByteArray(" \t24.5.1 \r\n") << true << "24.5.1";
    QTest::newRow("missing") << QByteArray() << false << "24.4.0";
    QTest::newRow("empty") << QByteArray() << true << "";
    // The length 9 is given because the array would otherwise end at the NUL: 4 characters, the
    // NUL and 4 more.
    QTest::newRow("NUL ends it") << QByteArray("25.1\0junk", 9) << true << "25.1";
    // The byte E9 is é in Latin-1 but no valid UTF-8 before a "t", so the file must not be read as
    // UTF-8.
    QTest::newRow("Latin-1") << QByteArray("1.0 b\xe9ta") << true << QString::fromUtf8("1.0 b\u00e9ta");
}

void TestSplashScreen::version()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(QString, version);

    QTemporaryDir dir;
    const QString path = dir.filePath("version.txt");
    if (exists) {
        // The inner block closes the file, so its content is written out before programVersion()
        // reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QCOMPARE(programVersion(path), version);
}

void TestSplashScreen::versionResource()
{
    // Called without a path, it must report the version the build was configured with.
    QCOMPARE(programVersion(), QStringLiteral(BRELVIK_PROJECT_VERSION));
}

void TestSplashScreen::splashPicture()
{
    // The shipped picture is the ground of the loading message, written in
    // black at the bottom left: nothing dark of its own stands there, and the
    // message shows on it.
    const QPixmap picture(QStringLiteral(":/images/splash.png"));
    // A picture that failed to load would have no dark pixels either and let the next check pass
    // for nothing.
    QVERIFY(!picture.isNull());
    SplashScreen2 splash(picture, Qt::SplashScreen);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QCOMPARE(darkPixels(splash).first, 0);
    global("SplashText") = QStringLiteral("Program loading...");
    QVERIFY(darkPixels(splash).first > 20);
    // The value outlives this splash, so it is emptied for whatever reads it next.
    global("SplashText") = QString();
}

BRELVIK_TEST_MAIN(TestSplashScreen)
#include "tst_splashscreen.moc"
