/*
 * Tests the picture box that shows numbered advertisements as a slideshow and materials' own
 * pictures on demand. For each test, init() creates an empty picture folder and a host widget and
 * announces both through global values, which the box reads when it is made. A test writes its
 * files, makes the box, and then checks the picture list, the widths, the shown pixmap, the link
 * and the tool tip. Steps and timer ticks are triggered directly, so no test waits for the
 * slideshow. Files must be written before makeBox(), as the list is read there.
 */
#include "AutoConnector.h"
#include "Factory.h"
#include "FireTimer.h"
#include "HighDpi.h"
#include "PictureBox.h"
#include "PictureLink.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Creates a missing value on first use, so a test can set a name before any box has asked for it.
// The repository keeps the new object, which therefore lives on into the following tests.
Value *global(const char *name)
{
    auto *values = Singleton<ValueRepository>::instance();
    const QString key = QString::fromLatin1(name);
    if (Value *found = values->find(key))
        return found;
    auto *value = new Value(QString());
    value->setObjectName(key);
    values->insert(key, value);
    return value;
}

// A picture `width` pixels wide written in PNG under any name; `extra` is
// appended after the image data, as the pictures carry their tool tips.
void writePicture(const QString &path, int width, const QByteArray &extra = QByteArray())
{
    // One plain colour is enough, since most tests look at the width alone; the height is fixed at
    // 40.
    QImage image(width, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // The format is named because it cannot be told from a suffix such as ".ADS".
    QVERIFY(image.save(path, "PNG"));
    if (!extra.isEmpty()) {
        // A PNG reader stops at the end of the image, so bytes appended to the file leave the
        // picture readable.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(extra);
    }
}

// Replaces whatever the file held. The tests use it for files that carry a picture's name but no
// picture.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The id the picture's link sends to the redirector, or the product code of
// a material's own picture.
QString linkId(const PictureLink *view)
{
    // A link with id=101 gives "101". A material's own picture, with RMLink set to "1234", gives
    // "pro_id=1234", so the two kinds can never be taken for each other in a comparison.
    const QUrlQuery query(QUrl(view->link()).query());
    return query.hasQueryItem("id") ? query.queryItemValue("id")
                                    : QStringLiteral("pro_id=") + query.queryItemValue("pro_id");
}

} // namespace

// Folder, host and global values are set anew for each test and each data row, so unlike a suite
// with shared files these tests do not depend on their order.
class TestPictureBox : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Stands for the widget around the box, whose width the box controls. The box gets its address
    // through the global "PictureBox" value.
    std::unique_ptr<QWidget> host;

    QString pics() const { return dir->filePath("pic"); }
    QString pic(const QString &name) const { return pics() + '/' + name; }

    // Reads the folder and the other globals as they are at this moment, so everything a test
    // prepares has to come before it. The fixed size keeps the picture area predictable.
    std::unique_ptr<PictureBox> makeBox()
    {
        auto box = std::make_unique<PictureBox>();
        box->resize(300, 160);
        return box;
    }
    // The timer is private to the box and is found by its object name; renaming it there makes
    // this return null.
    static QTimer *slideTimer(PictureBox &box)
    {
        return box.findChild<QTimer *>("slideTimer");
    }

private slots:
    // Sets what the box will read: the folder, the host's address as a number, the product code
    // 1234 for links, the material name for tool tips and 101 as the current picture.
    void init()
    {
        resetHighDpiModeForTest();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(dir->path()).mkdir("pic"));
        host = std::make_unique<QWidget>();
        // With no pictures at all, this minimum is what the box reports as its widest picture.
        host->setMinimumWidth(150);
        *global("PicDir") = pics();
        *global("PictureBox") = static_cast<qulonglong>(reinterpret_cast<quintptr>(host.get()));
        *global("RMLink") = QStringLiteral("1234");
        *global("CurrentMaterialName") = QStringLiteral("Vanilla absolute");
        *global("URL") = QString();
        *global("CurrentPicture") = 101;
    }

    void cleanup()
    {
        *global("PictureBox") = static_cast<qulonglong>(0);
        // Comes after the global address was set to 0, so that nobody is left with the address of
        // a deleted widget.
        host.reset();
        dir.reset();
        resetHighDpiModeForTest();
    }

    void advertisementsByNumber_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("entryZero");

        // The number before the suffix becomes the key, so "7.ADS" is entry 7, while a name
        // without a number goes to entry 0.
        QTest::newRow("numbered and named") << QStringList { "7.ADS", "12.ADS", "ad.ADS" }
                                            << QList<int> { 0, 7, 12 } << "ad.ADS";
        QTest::newRow("two names share 0, the last in name order wins")
            << QStringList { "ad.ADS", "banner.ADS" } << QList<int> { 0 } << "banner.ADS";
        QTest::newRow("suffix in any case, other suffixes ignored")
            << QStringList { "3.ads", "4.jpg", "5.Ads" } << QList<int> { 3, 5 } << QString();
    }

    void advertisementsByNumber()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<int>, numbers);
        QFETCH(QString, entryZero);
        for (const QString &name : files)
            writePicture(pic(name), 100);
        // Has a valid number and suffix but no image inside. No row expects 9, so an unreadable
        // file must be left out of the list.
        writeBytes(pic("9.ADS"), "not a picture");

        auto box = makeBox();
        QList<int> found = box->pictures().keys();
        // Sorted here so that the comparison does not depend on the order in which the container
        // returns its keys.
        std::sort(found.begin(), found.end());
        QCOMPARE(found, numbers);
        if (!entryZero.isEmpty())
            QCOMPARE(QFileInfo(box->pictures().value(0)).fileName(), entryZero);
    }

    // On a dense screen, 100 doubles to 200 and becomes the widest. The next picture is compared
    // with its plain 150, which is less, so the result stays 200 and does not become 300.
    void widestPicture_data()
    {
        QTest::addColumn<bool>("dense");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("widest");

        QTest::newRow("normal") << false << QList<int> { 100, 150 } << 150;
        // The doubled width is compared with the next undoubled one.
        QTest::newRow("high-DPI") << true << QList<int> { 100, 150 } << 200;
        QTest::newRow("no pictures: the host's minimum") << false << QList<int> {} << 150;
    }

    void widestPicture()
    {
        QFETCH(bool, dense);
        QFETCH(QList<int>, widths);
        QFETCH(int, widest);
        if (dense) {
            setPhysicalDpiSource([] { return 200.0; });
            // The detected mode is remembered, so the faked source can go at once while the box
            // made below still sees a dense screen. cleanup() resets the mode.
            QVERIFY(detectHighDpiMode());
            setPhysicalDpiSource({});
        }
        // Numbered from 1 in the order of `widths`; the order matters for the high-DPI row, where
        // 150 before 100 would give another result.
        for (int i = 0; i < widths.size(); ++i)
            writePicture(pic(QString::number(i + 1) + ".ADS"), widths.at(i));
        auto box = makeBox();
        QCOMPARE(box->widestPicture(), widest);
        // The widths used here are below the limit that screen and window set, so the width in use
        // equals the widest picture.
        QCOMPARE(box->pictureWidth(), widest);
    }

    // The rows follow one rule: the smallest of the picture, half the screen less 4 and half the
    // window less 4, but not below 0. A window of 1200 gives 600 - 4 = 596, a screen of 1000 gives
    // 496, and a window of 0 would give -4 and ends at 0.
    void widthRule_data()
    {
        QTest::addColumn<int>("picture");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("width");

        QTest::newRow("the window limits") << 700 << 1920 << 1200 << 596;
        QTest::newRow("the screen limits") << 700 << 1000 << 1920 << 496;
        QTest::newRow("the picture fits") << 400 << 1920 << 1200 << 400;
        QTest::newRow("no room") << 400 << 1920 << 0 << 0;
    }

    void widthRule()
    {
        QFETCH(int, picture);
        QFETCH(int, screen);
        QFETCH(int, window);
        QFETCH(int, width);
        QCOMPARE(PictureBox::fittedWidth(picture, screen, window), width);
    }

    void hostFollowsTheWidth()
    {
        writePicture(pic("1.ADS"), 700);
        auto box = makeBox();
        // The offscreen screen is 800 wide; the window is taken as 796.
        QCOMPARE(global("WindowWidth")->toString().toInt(), 796);
        // 796 / 2 - 4 = 394, less than the 700 of the picture. Minimum and maximum are equal,
        // which fixes the host at this width.
        QCOMPARE(host->minimumWidth(), 394);
        QCOMPARE(host->maximumWidth(), 394);
        QCOMPARE(global("PictureSize")->toString().toInt(), 394);
        *global("WindowWidth") = 500;
        // 500 / 2 - 4 = 246. The change of the global value must reach the host, the box and
        // "PictureSize" before the assignment returns, as nothing is awaited here.
        QCOMPARE(host->maximumWidth(), 246);
        QCOMPARE(box->minimumWidth(), 246);
        QCOMPARE(global("PictureSize")->toString().toInt(), 246);
    }

    // The text stands between ":om:" and ":em:" somewhere in the bytes of the file; the rows cover
    // where it ends and how it is decoded.
    void embeddedToolTip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("tip");

        QTest::newRow("between the markers") << QByteArray("\x89PNG..:om:Vanilla absolute:em:..")
                                             << "Vanilla absolute";
        // The length of 26 is given because the constructor without it would stop at the zero byte
        // and lose the rest, end marker included.
        QTest::newRow("a zero byte ends it")
            << QByteArray("..:om:Vanilla\0absolute:em:", 26) << "Vanilla";
        QTest::newRow("UTF-8") << QByteArray(":om:Cr\xc3\xa8me:em:") << QString::fromUtf8("Crème");
        // An end marker before the start marker closes nothing, so there is no tip.
        QTest::newRow("end marker first") << QByteArray(":em:x:om:y") << QString();
    }

    void embeddedToolTip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, tip);
        QCOMPARE(PictureBox::embeddedToolTip(bytes), tip);
    }

    // Covers what a current picture can be: an advertisement number, the number of a jpg, or the
    // file name of a material's own picture, known by the "999" in it. Anything not found falls
    // back to the slideshow, which here shows entry 5.
    void currentPicture_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QVariant>("current");
        QTest::addColumn<QString>("shownId");
        QTest::addColumn<bool>("slideshowRuns");

        QTest::newRow("an advertisement number") << QStringList { "5.ADS", "101.ADS" }
                                                 << QVariant(101) << "101" << true;
        QTest::newRow("an unknown number: the slideshow")
            << QStringList { "5.ADS" } << QVariant(101) << "5" << true;
        QTest::newRow("a numbered jpg") << QStringList { "5.ADS", "1500.jpg" } << QVariant(1500)
                                        << "1500" << true;
        QTest::newRow("a missing numbered jpg") << QStringList { "5.ADS" } << QVariant(1500) << "5"
                                                << true;
        // An own picture stops the slide timer, so it stays until something else is chosen; its
        // link carries the product code in place of a picture id.
        QTest::newRow("a material's own picture stays")
            << QStringList { "5.ADS", "rose999.png" } << QVariant("rose999.png")
            << "pro_id=1234" << false;
        QTest::newRow("as the main presenter names it, after its \"/\"")
            << QStringList { "5.ADS", "rose999.png" } << QVariant("/rose999.png")
            << "pro_id=1234" << false;
        // Without its leading "/" the name still holds a folder step, so it is refused and the
        // slideshow goes on, although the folder has a rose999.png.
        QTest::newRow("a path is no picture name")
            << QStringList { "5.ADS", "rose999.png" } << QVariant("/../rose999.png") << "5"
            << true;
        QTest::newRow("its name in another case")
            << QStringList { "5.ADS", "Rose999.PNG" } << QVariant("rose999.png")
            << "pro_id=1234" << false;
        // The number leads to 9991.jpg, and as that name contains "999" it is treated as an own
        // picture, unlike 1500.jpg above.
        QTest::newRow("a numbered own picture") << QStringList { "5.ADS", "9991.jpg" }
                                                << QVariant(9991) << "pro_id=1234" << false;
    }

    void currentPicture()
    {
        QFETCH(QStringList, files);
        QFETCH(QVariant, current);
        QFETCH(QString, shownId);
        QFETCH(bool, slideshowRuns);
        for (const QString &name : files)
            writePicture(pic(name), 100);
        auto box = makeBox();
        // Calls the slot directly, so the outcome is there on return and needs no waiting.
        box->onCurrentPicture(Value(current));
        QCOMPARE(linkId(box->pictureView()), shownId);
        QCOMPARE(slideTimer(*box)->isActive(), slideshowRuns);
        // Some picture has to be visible in every row, the fallback cases included.
        QVERIFY(!box->pictureView()->pixmap(Qt::ReturnByValue).isNull());
        if (!slideshowRuns)
            QCOMPARE(box->pictureView()->toolTip(), QStringLiteral("Vanilla absolute"));
    }

    void advertisementToolTip()
    {
        // The markers are appended behind the image data, so this checks the whole way from the
        // file to the tool tip and not just the parsing.
        writePicture(pic("5.ADS"), 100, ":om:Vanilla absolute:em:");
        auto box = makeBox();
        QCOMPARE(box->pictureView()->toolTip(), QStringLiteral("Vanilla absolute"));
        QCOMPARE(QUrl(box->pictureView()->link()).path(), QStringLiteral("/kvlinks/kvlinks.php"));
    }

    // The pictures the build puts into the shared folder: each shows with a
    // tool tip of its own, and the host takes the width the screen allows
    // rather than its own minimum.
    void theShippedPictures()
    {
        *global("PicDir") = QStringLiteral(BRELVIK_SHARED_BUILD_DIR "/pic");
        // Made after the folder value was pointed at the build's pictures, and so it lists those
        // instead of the empty test folder.
        auto box = makeBox();
        QList<int> numbers = box->pictures().keys();
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, (QList<int> { 1, 2, 3 }));
        QCOMPARE(box->widestPicture(), 600);
        // The widest picture has 600 pixels, but the 800 pixel screen leaves 394.
        QCOMPARE(host->maximumWidth(), 394);

        QStringList toolTips;
        // The box shows its first picture when made, so each pass checks first and steps
        // afterwards; three passes cover the three entries.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!box->pictureView()->pixmap(Qt::ReturnByValue).isNull());
            const QString toolTip = box->pictureView()->toolTip();
            QVERIFY(!toolTip.isEmpty());
            QVERIFY2(!toolTips.contains(toolTip), qPrintable(toolTip));
            toolTips << toolTip;
            box->showNextPicture();
        }
    }

    void steppingBothWays()
    {
        for (const char *name : { "1.ADS", "2.ADS", "3.ADS" })
            writePicture(pic(name), 100);
        auto box = makeBox();
        // Stepping follows the container's own key order, which need not be 1, 2, 3. The expected
        // numbers are therefore taken from that order.
        const QList<int> order = box->pictures().keys();
        auto shown = [&] { return linkId(box->pictureView()).toInt(); };
        // The start showed the first entry; the next step shows the second.
        QCOMPARE(shown(), order.at(0));
        // The stored position runs ahead of the picture shown. After the start it is 1; this step
        // shows entry 1 and moves it to 2. Stepping back then shows entry 2 and moves it to 1, and
        // stepping back again shows entry 1.
        box->showNextPicture();
        QCOMPARE(shown(), order.at(1));
        // The position names the next picture, whichever the direction.
        box->showPreviousPicture();
        QCOMPARE(shown(), order.at(2));
        box->showPreviousPicture();
        QCOMPARE(shown(), order.at(1));
        // A material naming an advertisement keeps it for two steps.
        box->onCurrentPicture(Value(order.at(0)));
        QCOMPARE(shown(), order.at(0));
        // Triggers the slide step without waiting for the interval. Choosing the advertisement set
        // the position to its own entry, so the first tick shows it once more and the second moves
        // on.
        fireTimer(slideTimer(*box));
        QCOMPARE(shown(), order.at(0));
        fireTimer(slideTimer(*box));
        QCOMPARE(shown(), order.at(1));
    }

    // The view always holds the picture shown, scaled to the view's size of
    // the moment: after a step, a resize, and a file replaced on disk.
    void shownPictureFollowsTheViewAndTheFile()
    {
        // Doubles as the expected result: the number in the shown link picks the colour that the
        // pixmap must have.
        QHash<int, QColor> colours = { { 1, QColor(Qt::darkGreen) }, { 2, QColor(Qt::red) } };
        const auto colourPicture = [this, &colours](int number, int width) {
            QImage image(width, 40, QImage::Format_RGB32);
            image.fill(colours.value(number));
            QVERIFY(image.save(pic(QString::number(number) + ".ADS"), "PNG"));
        };
        colourPicture(1, 100);
        colourPicture(2, 100);
        auto box = makeBox();
        PictureLink *view = box->pictureView();
        // Takes the colours by reference, so a later change to the table changes what is expected.
        // The plain fill makes the centre pixel reliable at any scale.
        const auto check = [view, &colours] {
            const QImage image = view->pixmap(Qt::ReturnByValue).toImage();
            QCOMPARE(image.size(), view->size());
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2),
                     colours.value(linkId(view).toInt()));
        };
        check();
        box->showNextPicture();
        check();
        box->showNextPicture();
        check();

        // Changes both sides by uneven amounts, so a pixmap kept from the earlier size cannot pass
        // the size check.
        view->resize(view->width() + 37, view->height() + 11);
        box->showPreviousPicture();
        check();
        box->showPreviousPicture();
        check();

        // File 1 is rewritten in blue and with another width under the same name. Two steps pass
        // both entries, so a picture remembered from the old file would show up as green.
        colours[1] = QColor(Qt::blue);
        colourPicture(1, 120);
        box->showNextPicture();
        check();
        box->showNextPicture();
        check();
    }

    // A view made narrower or wider between two steps (the window taking its
    // saved size at the start) shows the whole picture at once, not the
    // middle of one scaled for the old width.
    void pictureFollowsAResizeAtOnce()
    {
        QImage image(600, 140, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(image.save(pic("1.ADS"), "PNG"));
        auto box = makeBox();
        // Shown because Qt holds back the resize event of a hidden widget until it is shown.
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        PictureLink *view = box->pictureView();
        // Goes to 200, then wider, then narrower, with no step of the slideshow in between; the
        // resize alone has to bring the new pixmap.
        for (const int width : { 200, 260, 230 }) {
            view->resize(width, view->height());
            QTRY_COMPARE(view->pixmap(Qt::ReturnByValue).size(), view->size());
        }
    }

    void zones_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<bool>("hasLink");
        QTest::addColumn<int>("zone");

        // A label of 300 x 160: W = 299, H = 159.
        QTest::newRow("previous") << QPoint(240, 150) << true << int(PictureLink::PreviousZone);
        QTest::newRow("link") << QPoint(260, 150) << true << int(PictureLink::LinkZone);
        // The same point as in the row before: without a link this part of the strip belongs to no
        // zone.
        QTest::newRow("link without a link") << QPoint(260, 150) << false << int(PictureLink::NoZone);
        QTest::newRow("next") << QPoint(290, 140) << true << int(PictureLink::NextZone);
        // x = 250 is W - 49, in the gap between the zones; clicksOnTheStrip() uses the same
        // distance for its click beside them.
        QTest::newRow("between previous and link") << QPoint(250, 150) << true
                                                   << int(PictureLink::NoZone);
        QTest::newRow("left of the strip") << QPoint(100, 150) << true << int(PictureLink::NoZone);
        QTest::newRow("below the strip") << QPoint(240, 157) << true << int(PictureLink::NoZone);
        QTest::newRow("above the strip") << QPoint(240, 131) << true << int(PictureLink::NoZone);
        // y = 132 is H - 27, the first line that belongs to the strip, while 131 in the row before
        // is just above it.
        QTest::newRow("top of the strip") << QPoint(240, 132) << true
                                          << int(PictureLink::PreviousZone);
    }

    void zones()
    {
        QFETCH(QPoint, pos);
        QFETCH(bool, hasLink);
        QFETCH(int, zone);
        QCOMPARE(int(PictureLink::zoneAt(pos, QSize(300, 160), hasLink)), zone);
    }

    void clicksOnTheStrip()
    {
        writePicture(pic("5.ADS"), 100);
        auto box = makeBox();
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        PictureLink *view = box->pictureView();
        // The last column and line of the view, the W and H from which the zones are measured; 30
        // from the right is the link and 10 from the right is next.
        const int w = view->width() - 1;
        const int h = view->height() - 1;
        // valueChanged is overloaded, so the version that carries the text is picked to let the
        // test read the address.
        QSignalSpy urls(global("URL"), QOverload<const QString &>::of(&Value::valueChanged));
        QSignalSpy next(view, &PictureLink::nextClick);

        // Two clicks on " Go" open the page twice.
        for (int i = 0; i < 2; ++i) {
            // The move comes first because it sets the active zone, and the click acts on that
            // zone.
            QTest::mouseMove(view, QPoint(w - 30, h - 10));
            QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(w - 30, h - 10));
        }
        // Both clicks send the same address, and the value must still signal twice; otherwise the
        // second click would do nothing.
        QCOMPARE(urls.count(), 2);
        QCOMPARE(urls.at(1).at(0).toString(), view->link());

        // Moving off the zones, inside the strip, disarms the release.
        QTest::mouseMove(view, QPoint(w - 10, h - 10));
        QCOMPARE(view->activeZone(), int(PictureLink::NextZone));
        // Leaves the next zone for the gap while staying inside the strip. The zone lit before
        // must be forgotten, or the release would count as a click on it.
        QTest::mouseMove(view, QPoint(w - 49, h - 10));
        QCOMPARE(view->activeZone(), int(PictureLink::NoZone));
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(w - 49, h - 10));
        QCOMPARE(next.count(), 0);

        // Without a link " Go" never lights up.
        view->setLink(QString());
        QTest::mouseMove(view, QPoint(w - 30, h - 10));
        QCOMPARE(view->activeZone(), int(PictureLink::NoZone));
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(w - 30, h - 10));
        // Still the two from above: the click at the same place no longer sends anything.
        QCOMPARE(urls.count(), 2);
    }

    void brokenPictures()
    {
        // A broken numbered own picture is removed so that it can be fetched again.
        writeBytes(pic("99912.jpg"), "broken");
        // Broken, but not ours to remove: no "999" in the name, or not a
        // regular file of the folder.
        writeBytes(pic("1500.jpg"), "broken");
        writeBytes(dir->filePath("99913.jpg"), "outside");
        // The link lies in the picture folder and has a fitting name, but its target is outside.
        // Neither the link nor the target may be removed.
        QVERIFY(QFile::link(dir->filePath("99913.jpg"), pic("99914.jpg")));
        writePicture(dir->filePath("x999.jpg"), 80);

        auto box = makeBox();
        // The number stands for 99912.jpg, which cannot be read and has "999" in its name, so the
        // file is deleted.
        box->onCurrentPicture(Value(99912));
        QVERIFY(!QFile::exists(pic("99912.jpg")));
        box->onCurrentPicture(Value(1500));
        QVERIFY(QFile::exists(pic("1500.jpg")));
        box->onCurrentPicture(Value(99914));
        // Asks about the link itself, since QFile::exists() follows a link and would report on its
        // target.
        QVERIFY(QFileInfo(pic("99914.jpg")).isSymLink());
        QVERIFY(QFile::exists(dir->filePath("99913.jpg")));

        // A name that leaves the folder shows nothing from outside it.
        box->onCurrentPicture(Value(QStringLiteral("../x999.jpg")));
        // The folder holds no .ADS file, so there is no slideshow picture to fall back on and the
        // view must be empty.
        QVERIFY(box->pictureView()->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(QFile::exists(dir->filePath("x999.jpg")));
    }

    // The "999" is here in the folder's name. The test for an own picture has to look at the file
    // name alone, or each broken file in such a folder would be deleted.
    void aFolderNamed999DeletesNothing()
    {
        const QString folder = dir->filePath("pics999");
        QVERIFY(QDir().mkpath(folder));
        *global("PicDir") = folder;
        writeBytes(folder + "/1500.jpg", "broken");
        writeBytes(folder + "/5.ADS", "broken");
        auto box = makeBox();
        box->onCurrentPicture(Value(1500));
        QVERIFY(QFile::exists(folder + "/1500.jpg"));
        QVERIFY(QFile::exists(folder + "/5.ADS"));
    }

    void boundByName()
    {
        writePicture(pic("5.ADS"), 100);
        writePicture(pic("101.ADS"), 120);
        // As the main window makes its top dock's pages.
        auto *stack = new QStackedWidget(host.get());
        // createPages() reads this property to learn which pages to make, so it has to be set
        // before the call.
        stack->setProperty("Pages", QStringList { "PictureBox" });
        QHash<QString, int> pages;
        Singleton<AutoConnector>::instance()->createPages(host.get(), &pages);
        // A page that was not made gives index -1, for which the stack returns null, and the next
        // line reports it. The box belongs to the stack and goes with the host.
        auto *box = qobject_cast<PictureBox *>(stack->widget(pages.value("PictureBox", -1)));
        QVERIFY(box);
        // The initial call is queued: it shows the picture of "CurrentPicture".
        QTRY_COMPARE(linkId(box->pictureView()), QStringLiteral("101"));
        *global("CurrentPicture") = 5;
        // After the queued first call, a change of the global value reaches the box directly, so
        // no waiting is needed.
        QCOMPARE(linkId(box->pictureView()), QStringLiteral("5"));
        const QString other = dir->filePath("other");
        QVERIFY(QDir().mkpath(other));
        *global("PicDir") = other;
        // The new folder is empty. Changing the value must make the box read the list again,
        // dropping both entries of the old folder.
        QVERIFY(box->pictures().isEmpty());
    }
};

// Expands to the program's entry point. The moc output is included after it because the Q_OBJECT
// class is declared in a source file and not in a header.
BRELVIK_TEST_MAIN(TestPictureBox)
#include "tst_picturebox.moc"
