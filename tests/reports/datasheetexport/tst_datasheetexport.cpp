/*
 * Exports data sheets to disk and checks what arrives there: the set of files, the bytes of the
 * page, the images, and the chart as the exported script draws it. initTestCase() makes one folder
 * that the image and chart tests read and cleanupTestCase() removes; the test that compares a full
 * folder makes its own exports and clears them away. Chart tests cut the call out of a page, run
 * it in node after the exported script and parse the HTML it writes; without node they are
 * skipped.
 */
#include "DataSheetExport.h"
#include "MaterialDataSheet.h"
#include "RawMaterial.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestMaterials.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QUrl>
#include <QtTest>

namespace {

// The repository entry in which a successful export leaves the address of its page.
Value *urlValue()
{
    return (*Singleton<ValueRepository>::instance())[QStringLiteral("URL")];
}

// Has to match the export file for file: 26 numbered images, 0.gif to 25.gif for the letters A to
// Z, and seven named files. The page itself is added by the caller.
QStringList supportFiles()
{
    QStringList names;
    for (int i = 0; i < 26; ++i)
        names << QString::number(i) + ".gif";
    names << "black.gif"
          << "clear.gif"
          << "graph26.js"
          << "image.jpg"
          << "kvbanner.gif"
          << "kvfooter.gif"
          << "kvlink.gif";
    return names;
}

// The chart script of an exported page, between its script tags.
QString chartCall(const QString &page)
{
    // The tag that loads graph26.js has a SRC after LANGUAGE, so this text, closed at once and
    // followed by a line break, finds the inline script alone.
    const int start = page.indexOf("<SCRIPT LANGUAGE=\"JavaScript1.2\">\n");
    const int end = page.indexOf("</SCRIPT>", start);
    if (start < 0 || end < 0)
        return QString();
    const int body = start + int(strlen("<SCRIPT LANGUAGE=\"JavaScript1.2\">\n"));
    return page.mid(body, end - body);
}

using Profile = QVector<QPair<char, double>>;

// One bar as the chart's HTML describes it. Width and height are the size it is drawn at, not the
// size of the image file.
struct Bar
{
    QString image;
    int width;
    int height;
    QString alt;
};

} // namespace

class TestDataSheetExport : public QObject
{
    Q_OBJECT

    QString m_node;
    QTemporaryDir m_scratch;
    // One export shared by the tests that only read its support files.
    QString m_folder;

    // The chart script of the support archive run by node, with `page` (a
    // chart call as the page makes it) after it; document.write is a stub
    // that collects what the chart writes.
    QString runChart(const QString &page)
    {
        // Needs the folder from initTestCase(). An empty result stands for a failure here, so
        // callers must compare or check the text.
        const QString graph = QDir(m_folder).filePath("graph26.js");
        const QString call = m_scratch.filePath("call.js");
        const QString driver = m_scratch.filePath("driver.js");
        QFile callFile(call);
        if (!callFile.open(QIODevice::WriteOnly))
            return QString();
        callFile.write(page.toUtf8());
        // Closing flushes the buffer; node opens the file by its path and could otherwise read it
        // incomplete.
        callFile.close();
        QFile driverFile(driver);
        if (!driverFile.open(QIODevice::WriteOnly))
            return QString();
        // Both scripts run in the same context, so the call can see what the chart script defined.
        // In process.argv, 0 is node and 1 the driver, which makes 2 the chart script and 3 the
        // call.
        driverFile.write("const fs = require('fs'); const vm = require('vm');\n"
                         "let out = '';\n"
                         "const context = { document: { write: (s) => { out += s; } } };\n"
                         "vm.createContext(context);\n"
                         "vm.runInContext(fs.readFileSync(process.argv[2], 'utf8'), context);\n"
                         "vm.runInContext(fs.readFileSync(process.argv[3], 'utf8'), context);\n"
                         "process.stdout.write(out);\n");
        driverFile.close();
        QProcess node;
        node.start(m_node, { driver, graph, call });
        if (!node.waitForFinished(30000) || node.exitCode() != 0) {
            qWarning() << node.readAllStandardError();
            return QString();
        }
        return QString::fromUtf8(node.readAllStandardOutput());
    }

    static QList<Bar> bars(const QString &html)
    {
        QList<Bar> found;
        // Requires a title directly after the alt text, which keeps the 1 by 1 clear.gif spacer
        // out of the list whose length chartScript() compares.
        static const QRegularExpression bar(
            "<img src=\"([^\"]+)\" width=\"(\\d+)\" height=\"(\\d+)\" alt=\"([^\"]*)\" title=");
        auto it = bar.globalMatch(html);
        while (it.hasNext()) {
            const auto m = it.next();
            found.append({ m.captured(1), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4) });
        }
        return found;
    }

    static void removeFolder(const QString &folder)
    {
        // Deletes below the temporary directory and nowhere else. After a failed export the path
        // may be empty, and an empty QDir means the current directory.
        if (folder.startsWith(QDir::tempPath()))
            QDir(folder).removeRecursively();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        m_node = QStandardPaths::findExecutable("node");
        if (m_node.isEmpty())
            m_node = QStandardPaths::findExecutable("nodejs");
        // The export answers with the URL of index.html; the folder is the directory part of its
        // local path.
        m_folder = QFileInfo(QUrl(exportDataSheet(makeTestMaterial(5, "Iso E"))).toLocalFile()).path();
        QVERIFY(QFileInfo::exists(QDir(m_folder).filePath("index.html")));
    }

    void cleanupTestCase() { removeFolder(m_folder); }

    void invalidMaterialWritesNothing()
    {
        // A known text is put in first, to show that a refused export leaves the stored address
        // alone.
        urlValue()->setVarValue(Value(QString("before")));
        QCOMPARE(exportDataSheet(RawMaterial()), QString());
        QCOMPARE(urlValue()->toString(), QString("before"));
    }

    void folderHoldsPageAndSupportFiles()
    {
        // Name and description go beyond ASCII, so the checks on the bytes below would notice a
        // page written in a local 8-bit encoding.
        RawMaterial m = makeTestMaterial(77, QString::fromUtf8("Ros\xc3\xa9 absolute \xe2\x80\x94 Bulgarian"));
        m.OdourDescription = QString::fromUtf8("\xe6\xb7\xa1\xe3\x81\x84 rosy");
        const QString url = exportDataSheet(m);
        QVERIFY(!url.isEmpty());
        QCOMPARE(urlValue()->toString(), url);
        const QUrl address(url);
        QVERIFY(address.isLocalFile());
        const QString page = address.toLocalFile();
        QCOMPARE(QFileInfo(page).fileName(), QString("index.html"));
        const QDir folder = QFileInfo(page).dir();
        QVERIFY(folder.absolutePath().startsWith(QDir(QDir::tempPath()).absolutePath()));

        QStringList expected = supportFiles() << "index.html";
        expected.sort();
        // Folders and hidden files are listed as well, so a leftover of the unpacking fails the
        // test. Both lists are sorted the same way because entryList() has an order of its own.
        QStringList present = folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        present.sort();
        QCOMPARE(present, expected);

        const QByteArray bytes = fileBytes(page);
        // The state counts the bytes that are not valid UTF-8; without it they would turn into
        // replacement characters unnoticed.
        QTextCodec::ConverterState state;
        const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
        QCOMPARE(state.invalidChars, 0);
        QCOMPARE(text, toHtmlPage(m, true));
        QVERIFY(text.contains("charset=utf-8"));
        QVERIFY(text.contains(QString::fromUtf8("Ros\xc3\xa9 absolute \xe2\x80\x94 Bulgarian")));

        // Another export gets a folder of its own.
        const QString second = exportDataSheet(m);
        QVERIFY(second != url);
        removeFolder(folder.absolutePath());
        removeFolder(QFileInfo(QUrl(second).toLocalFile()).path());
    }

    void barImages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<QRgb>("colour");
        // Entry i is the colour of i.gif, so the order of this table must follow the letters.
        const QRgb colours[26] = {
            0x000cff, 0x5ae8f4, 0xfffc00, 0xf1ff78, 0x9fea03, 0xfe33b9, 0x19d900, 0x219f00, 0xe38bfb,
            0xffdd00, 0xcfca0b, 0xc0c0c0, 0x48bfa5, 0x800000, 0x800080, 0x606060, 0x800000, 0xff40bc,
            0xff0000, 0x202020, 0x808000, 0x0000ff, 0x800000, 0xb7b7b7, 0x404000, 0xe6e6eb,
        };
        // 25.gif measures 6 by 6 pixels, the other numbered images 5 by 5.
        for (int i = 0; i < 26; ++i)
            QTest::newRow(qPrintable(QString::number(i) + ".gif"))
                << QString::number(i) + ".gif" << (i == 25 ? 6 : 5) << colours[i];
        QTest::newRow("black.gif") << "black.gif" << 5 << QRgb(0x000000);
        QTest::newRow("clear.gif") << "clear.gif" << 5 << QRgb(0xffffff);
    }

    void barImages()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QRgb, colour);
        const QByteArray bytes = fileBytes(QDir(m_folder).filePath(name));
        QVERIFY(bytes.startsWith("GIF89a"));
        QImage image;
        QVERIFY(image.loadFromData(bytes, "GIF"));
        QCOMPARE(image.size(), QSize(size, size));
        // The chart stretches these images to the size of a bar, so one pixel of another colour
        // would show as a patch. The mask drops the alpha byte, which the table does not hold.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                QCOMPARE(image.pixel(x, y) & 0xffffff, colour);
    }

    void otherImages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("banner") << "kvbanner.gif" << QSize(468, 60);
        QTest::newRow("footer, as the page sizes it") << "kvfooter.gif" << QSize(551, 36);
        QTest::newRow("link") << "kvlink.gif" << QSize(88, 31);
        QTest::newRow("picture") << "image.jpg" << QSize(200, 200);
    }

    void otherImages()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QImage image(QDir(m_folder).filePath(name));
        // An image that fails to load has size 0 by 0 and stops the test here, before pixels are
        // read.
        QCOMPARE(image.size(), size);
        // More than one colour: a drawing, not an empty field.
        QVERIFY(image.pixel(0, 0) != image.pixel(size.width() / 2, size.height() / 2)
                || image.pixel(size.width() / 2, size.height() - 5) != image.pixel(0, 0));
    }

    void chartScript_data()
    {
        QTest::addColumn<Profile>("profile");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("heights");
        // The chart is 200 by 75. Two bars share the width as 200 / 2 - 1 = 99; the largest value
        // takes the full height, and 5 of 10 gives 37.5, cut to 37.
        QTest::newRow("A and C") << Profile { { 'A', 10 }, { 'C', 5 } }
                                 << QStringList { "0.gif", "2.gif" } << QList<int> { 99, 99 }
                                 << QList<int> { 75, 37 };
        // Three bars get 66 - 1 = 65 each. T would be 1 / 100 * 75 = 0.75 high, less than a pixel,
        // and is drawn with clear.gif at height 5 instead of its own image.
        QTest::newRow("a bar under a pixel") << Profile { { 'B', 100 }, { 'T', 1 }, { 'Z', 50 } }
                                             << QStringList { "1.gif", "clear.gif", "25.gif" }
                                             << QList<int> { 65, 65, 65 } << QList<int> { 75, 5, 37 };
        // Heights are relative to the largest value, so a lone 0.5 still fills the 75.
        QTest::newRow("one bar") << Profile { { 'X', 0.5 } }
                                 << QStringList { "23.gif" } << QList<int> { 199 } << QList<int> { 75 };
    }

    // The page's own chart call, run by the chart script of the archive.
    void chartScript()
    {
        if (m_node.isEmpty())
            QSKIP("node is not installed");
        QFETCH(Profile, profile);
        QFETCH(QStringList, images);
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, heights);
        RawMaterial m = makeTestMaterial(9, "Ambrox");
        Odosets classes;
        for (const auto &c : profile)
            classes[c.first] = c.second;
        m.Class = classes;
        const QString html = runChart(chartCall(toHtmlPage(m, true)));
        QVERIFY(!html.isEmpty());
        const QList<Bar> drawn = bars(html);
        QCOMPARE(drawn.size(), images.size());
        for (int i = 0; i < drawn.size(); ++i) {
            QCOMPARE(drawn[i].image, images[i]);
            QCOMPARE(drawn[i].width, widths[i]);
            QCOMPARE(drawn[i].height, heights[i]);
            // Bar i is compared with entry i of the profile, so the rows must list their letters
            // in the order in which the chart draws them.
            const int letter = profile[i].first - 'A';
            // The alt text joins value and description, "10%" and the name for A. The quotes in
            // the description of T arrive as &#39;.
            QCOMPARE(drawn[i].alt, QString::number(profile[i].second) + "%"
                                       + Odosets::descriptions[letter].toHtmlEscaped().replace("'", "&#39;"));
        }
        QVERIFY(html.contains("<img src=\"clear.gif\" width=\"1\" height=\"1\""));
        QVERIFY(html.contains("height=\"25\"><font face=\"Arial, Helvetica, sans-serif\" size=\"1\"><i>The Odoset</i></font>"));
        QVERIFY(!html.contains("[empty graph]"));
    }

    void emptyChart()
    {
        if (m_node.isEmpty())
            QSKIP("node is not installed");
        const QString html = runChart(chartCall(toHtmlPage(makeTestMaterial(9, "Ambrox"), true)));
        // The page of a material without classes still calls the chart script, which then writes
        // this notice and nothing else. A failed node run gives an empty text and so cannot pass
        // for it.
        QCOMPARE(html, QString("<tt>[empty graph]</tt>"));
    }
};

BRELVIK_TEST_MAIN(TestDataSheetExport)
#include "tst_datasheetexport.moc"
