// The about dialog: name and version, the build stamp and revision, the logo
// and the link to the maker's web site.

#include "AboutDialog.h"
#include "BrelvikConfig.h"
#include "MakerTexts.h"
#include "PrefixTranslator.h"
#include "RequiredChild.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TextShownInFull.h"
#include "UrlRecorder.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QSettings>
#include <QStateMachine>
#include <QtTest>

// The macro declares a function of the global namespace, so it has to be used outside the unnamed
// namespace below.
static void registerImages()
{
    Q_INIT_RESOURCE(images);
}

namespace {

// Gives a reference, so an assignment to the result writes the shared value that the dialog shows.
Value &global(const QString &name)
{
    return *(*Singleton<ValueRepository>::instance())[name];
}

// Uses the default locale, so the expected text holds in whatever language the tests run.
QString longStamp(int year, int month, int day, int hour, int minute)
{
    return QLocale().toString(QDateTime(QDate(year, month, day), QTime(hour, minute)),
                              QLocale::LongFormat);
}

} // namespace

class TestAboutDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void form();
    void nameAndVersion();
    void buildLine_data();
    void buildLine();
    void linkOpensTheSiteOnALeftRelease_data();
    void linkOpensTheSiteOnALeftRelease();
    void logoAtTwiceItsSize();
    void languageChangeKeepsTheProgramTexts();
};

void TestAboutDialog::initTestCase()
{
    registerImages();
    QCoreApplication::setApplicationName("Brelvik");
    QCoreApplication::setApplicationVersion("24.4.0");
}

void TestAboutDialog::init()
{
    // Each test starts with a known stamp and revision and without a stored site address.
    // Otherwise the address set by the link test would still be there for a later one.
    global("Built") = QString("2208021530");
    global("Revision") = QString("r1234");
    Singleton<BrelvikConfig>::instance()->settings()->remove(MakerTexts::WebSiteKey);
}

void TestAboutDialog::form()
{
    AboutDialog dialog;
    QCOMPARE(dialog.objectName(), QString("AboutDialog"));
    QCOMPARE(dialog.windowTitle(), QString("The Brelvik"));
    QCOMPARE(dialog.minimumSize(), QSize(380, 250));
    QCOMPARE(dialog.maximumSize(), QSize(480, 320));
    QCOMPARE(dialog.size(), QSize(443, 286));
    auto *url = requiredChild<QLabel>(&dialog, "url");
    QVERIFY(url->font().underline());
    QCOMPARE(url->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(url->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 127));
    QCOMPARE(url->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(128, 128, 128));
    // The label shows the host alone, without scheme, port or path.
    QCOMPARE(url->text(), MakerTexts::webSiteUrl().host());
}

void TestAboutDialog::nameAndVersion()
{
    AboutDialog dialog;
    QCOMPARE(requiredChild<QLabel>(&dialog, "label")->text(), QString("Brelvik\nVersion 24.4.0"));
}

void TestAboutDialog::buildLine_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("when");

    // A stamp has two digits each for year, month, day, hour and minute, so 2208021530 is 2 August
    // 2022, 15:30. The year counts from 2000: 99 gives 2099.
    QTest::newRow("stamp") << "2208021530" << longStamp(2022, 8, 2, 15, 30);
    QTest::newRow("blank for the month's zero") << "22 8021530" << longStamp(2022, 8, 2, 15, 30);
    QTest::newRow("blanks for every leading zero") << " 1 2 3 4 5" << longStamp(2001, 2, 3, 4, 5);
    QTest::newRow("end of a century's stamps") << "9912312359" << longStamp(2099, 12, 31, 23, 59);
    QTest::newRow("not a stamp") << "Unknown" << QString();
    // Ten digits are not enough: a month of 13 gives no date at all.
    QTest::newRow("no month 13") << "2213021530" << QString();
    QTest::newRow("empty") << "" << QString();
}

void TestAboutDialog::buildLine()
{
    QFETCH(QString, built);
    QFETCH(QString, when);

    global("Built") = built;
    AboutDialog dialog;
    // A stamp that gives no date leaves the text after "Built on: " empty, while the revision
    // still follows on its own line.
    QCOMPARE(requiredChild<QLabel>(&dialog, "label_3")->text(),
             "Built on: " + when + "\nRevision: r1234\n");
    // At the dialog's own size the lines are shown whole.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const char *name : { "label", "label_3" }) {
        const QLabel *label = requiredChild<QLabel>(&dialog, name);
        // Tried repeatedly, since the layout may settle only after the window is exposed. On
        // failure the message names the label and its size.
        QTRY_VERIFY2(textShownInFull(label),
                     qPrintable(QString("%1: %2 x %3").arg(name).arg(label->width()).arg(label->height())));
    }
}

void TestAboutDialog::linkOpensTheSiteOnALeftRelease_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("opens");

    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
}

void TestAboutDialog::linkOpensTheSiteOnALeftRelease()
{
    QFETCH(int, button);
    QFETCH(bool, opens);

    Singleton<BrelvikConfig>::instance()->settings()->setValue(MakerTexts::WebSiteKey,
                                                              "http://maker.example:8443/shop");
    UrlRecorder desktop;
    AboutDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *machine = dialog.findChild<QStateMachine *>();
    QVERIFY(machine);
    // A state machine starts from the event loop, so a click sent before it runs would be missed.
    QTRY_VERIFY(machine->isRunning());

    auto *url = requiredChild<QLabel>(&dialog, "url");
    QTest::mousePress(url, Qt::MouseButton(button));
    QTest::mouseRelease(url, Qt::MouseButton(button));
    QCoreApplication::processEvents();
    if (opens) {
        QTRY_COMPARE(desktop.opened.size(), 1);
        QCOMPARE(desktop.opened.first(), QUrl("https://maker.example:8443/"));
    } else {
        // Nothing can be waited for when no opening is expected, so a late one gets 50 ms to show
        // up.
        QTest::qWait(50);
        QVERIFY(desktop.opened.isEmpty());
    }
}

void TestAboutDialog::logoAtTwiceItsSize()
{
    const QPixmap picture(":/images/odoset.png");
    QVERIFY(!picture.isNull());
    AboutDialog dialog;
    auto *logo = requiredChild<QLabel>(&dialog, "logo");
    // The pixmap itself has to be twice the size; a label that merely stretches its contents would
    // fail here and on the next check.
    QCOMPARE(logo->pixmap(Qt::ReturnByValue).size(), picture.size() * 2);
    QVERIFY(!logo->hasScaledContents());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(logo->width() >= picture.width() * 2);
}

void TestAboutDialog::languageChangeKeepsTheProgramTexts()
{
    AboutDialog dialog;
    // Installed after the dialog is built, so the prefixed texts can only come from the dialog's
    // answer to the language change.
    PrefixTranslator translator("AboutDialog", "[de]");
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(dialog.windowTitle(), QString("[de] The Brelvik"));
    // The program's name stays as it is; only the version line goes through the translator.
    QCOMPARE(requiredChild<QLabel>(&dialog, "label")->text(), QString("Brelvik\n[de] Version 24.4.0"));
    QVERIFY(requiredChild<QLabel>(&dialog, "label_3")->text().startsWith("[de] Built on: "));
    QCoreApplication::removeTranslator(&translator);
}

BRELVIK_TEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
