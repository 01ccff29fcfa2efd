#include "../BuilderTestSupport.h"

#include "AutoConnector.h"
#include "CoreTestMain.h"
#include "Factory.h"
#include "Presenter.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every file and folder below `folder` with its bytes (folders with none).
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        entries.insert(name, it.fileInfo().isDir() ? QByteArray("<folder>") : fileBytes(path));
    }
    return entries;
}

} // namespace

// A new data directory seeded from the shared folder this build made, found
// by the composition root from the program's build folder.
class TestShippedSeeding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seedsOnceAndKeepsTheUsersFiles();

private:
    QString m_shared;
    QTemporaryDir m_scratch;
    Presenter *m_presenter = nullptr;
};

void TestShippedSeeding::initTestCase()
{
    QVERIFY(QDir().mkpath(QDir::homePath() + "/.Brelvik"));
    BrelvikBuilder::setProgramFolder(BRELVIK_PROGRAM_BUILD_DIR);
    auto secrets = std::make_shared<QHash<QString, QString>>();
    BrelvikBuilder::setCredentialStoreMaker(
        [secrets] { return std::make_unique<PersistentTestStore>(secrets); });
    BrelvikBuilder::instance()->construct();
    m_shared = globalText("SharedDir");
    QCOMPARE(m_shared, QString(BRELVIK_SHARED_BUILD_DIR));
    QVERIFY(QFileInfo(m_shared + "/User/USR1/USR1.DAT").size() > 0);

    m_presenter = Singleton<Factory<Presenter>>::instance()->create("DirectoriesPresenter", qApp);
    QVERIFY(m_presenter);
    m_presenter->init();
    Singleton<AutoConnector>::instance()->connectGlobals(m_presenter);
    // The presenter's own first pass, over the built-in data directory.
    QTRY_COMPARE(globalText("PicDir"), m_shared + "/pic");
    // The picture box reads its advertisements from there, not from a copy.
    QCOMPARE(QDir(globalText("PicDir")).entryList({ "*.ADS" }, QDir::Files, QDir::Name),
             (QStringList { "1.ADS", "2.ADS", "3.ADS" }));
    QTest::qWait(500);
}

void TestShippedSeeding::seedsOnceAndKeepsTheUsersFiles()
{
    const QString d = m_scratch.path() + "/data/";
    QVERIFY(QDir().mkpath(d));
    // The user's own definitions, there before the first start.
    const QByteArray mine = "[mine]\nA=5\n";
    {
        QFile file(d + "godwizard.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(mine);
    }

    global("Copied") = QString("Copied");
    global("Directory") = d;
    QCOMPARE(global("Copied").variant(), QVariant(1));
    const QString database = d + "User/USR1/";
    QCOMPARE(fileBytes(database + "USR1.DAT"), fileBytes(m_shared + "/User/USR1/USR1.DAT"));
    QCOMPARE(fileBytes(database + "USR1LOOP.DAT"), QByteArray("3134"));
    QVERIFY(QFileInfo(database + "FORMULAS").isDir());
    QCOMPARE(fileBytes(d + "FormatDB.DAT"), fileBytes(m_shared + "/Formats/FormatDB.DAT"));
    const QString formats = globalText("FormatsDirectory");
    QCOMPARE(fileBytes(formats + "FormatDB.DAT"), fileBytes(m_shared + "/Formats/FormatDB.DAT"));
    QVERIFY(QFileInfo(d + "Stock").isDir());
    QCOMPARE(fileBytes(d + "godwizard.ini"), mine);

    // A second start changes nothing.
    const QMap<QString, QByteArray> data = snapshot(d);
    const QMap<QString, QByteArray> formatsFolder = snapshot(formats);
    global("Directory") = d;
    QCOMPARE(snapshot(d), data);
    QCOMPARE(snapshot(formats), formatsFolder);
}

BRELVIK_TEST_CORE_MAIN(TestShippedSeeding)

#include "tst_shippedseeding.moc"
