#include "../BuilderTestSupport.h"

#include "AIApiKey.h"
#include "CoreTestMain.h"
#include "LogCapture.h"
#include "Logger.h"
#include "MemoryCredentialStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString leftoverKey = QStringLiteral("sk-ant-portable-leftover-93be");
const QString typedKey = QStringLiteral("sk-ant-portable-typed-5a01");
} // namespace

// The start-up of a portable installation ("brelvik.ini" with Portable=true
// beside the program) on a machine without a secret service.
class TestBuilderPortable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void directoryIsTheProgramFolder();
    void pathsInTheProgramFolder();
    void settingsReadFromAndWrittenToTheIni();
    void logInTheProgramFolder();
    void keyKeptForTheSessionWithoutStore();
    void keyAppearsInNoLogLine();

private:
    QString ini() const { return m_program.path() + "/brelvik.ini"; }

    QTemporaryDir m_program;
    QTemporaryDir m_elsewhere;
    std::unique_ptr<LogCapture> m_log;
};

void TestBuilderPortable::initTestCase()
{
    {
        QSettings portable(ini(), QSettings::IniFormat);
        portable.setValue("Portable", true);
        portable.setValue("AIModel", "model-from-the-ini");
        portable.setValue("AIApiKey", leftoverKey);
        // The platform's store holds other values, which portable mode ignores.
        QSettings native(nativeSettingsPath(), QSettings::NativeFormat);
        native.setValue("Directory", m_elsewhere.path() + "/");
        native.setValue("AIModel", "model-from-the-platform");
    }
    BrelvikBuilder::setProgramFolder(m_program.path());
    BrelvikBuilder::setCredentialStoreMaker([] { return std::make_unique<MemoryCredentialStore>(); });
    m_log = std::make_unique<LogCapture>(LogCapture::Everything);
    BrelvikBuilder::instance()->construct();
}

void TestBuilderPortable::directoryIsTheProgramFolder()
{
    QCOMPARE(global("Portable").variant(), QVariant(true));
    QCOMPARE(globalText("Directory"), m_program.path() + "/");
    QVERIFY(Singleton<BrelvikConfig>::instance()->usesIni());
    QCOMPARE(Singleton<BrelvikConfig>::instance()->iniPath(), ini());
}

void TestBuilderPortable::pathsInTheProgramFolder()
{
    const QString p = m_program.path() + "/";
    QCOMPARE(globalText("FormatsDirectory"), p + "Formats/");
    QCOMPARE(globalText("StockDir"), p + "Stock/");
    QCOMPARE(globalText("StockDocDir"), p + "Stock/");
    QCOMPARE(globalText("SharedDir"), p);
    QCOMPARE(globalText("LastSaveDirectory"), p);
    QCOMPARE(globalText("LastImportDirectory"), p);
    QCOMPARE(globalText("HtmlDir"), p + "/html");
    QCOMPARE(globalText("PicDir"), p + "/pic");
    // Re-derived later, once the database is chosen.
    QCOMPARE(globalText("RecoveryDir"), QDir::homePath() + "/.Brelvik/Recovery/");
    QCOMPARE(globalText("ArchiveDir"), QDir::homePath() + "/.Brelvik/Archive/");
    compareDataDirectoryFiles(p);
}

void TestBuilderPortable::settingsReadFromAndWrittenToTheIni()
{
    QCOMPARE(globalText("AIModel"), QString("model-from-the-ini"));
    global("AIModel") = QStringLiteral("model-chosen-now");
    QCOMPARE(QSettings(ini(), QSettings::IniFormat).value("AIModel").toString(),
             QString("model-chosen-now"));
    QCOMPARE(QSettings(nativeSettingsPath(), QSettings::NativeFormat).value("AIModel").toString(),
             QString("model-from-the-platform"));
    global("ClassicSynthesis") = true;
    QCOMPARE(QSettings(ini(), QSettings::IniFormat).value("ClassicSynthesis").toString(),
             QString("true"));
    QVERIFY(!QSettings(nativeSettingsPath(), QSettings::NativeFormat).contains("ClassicSynthesis"));
}

void TestBuilderPortable::logInTheProgramFolder()
{
    Logger() << "portable-mode log line";
    QVERIFY(fileText(m_program.path() + "/Brelvik.log").contains("portable-mode log line"));
    QVERIFY(!QFile::exists(m_elsewhere.path() + "/Brelvik.log"));
}

void TestBuilderPortable::keyKeptForTheSessionWithoutStore()
{
    QVERIFY(AIApiKey::sessionOnly());
    QCOMPARE(globalText("AIApiKey"), leftoverKey);
    // Nowhere safe to move it: the leftover stays for a later run with a store.
    QCOMPARE(QSettings(ini(), QSettings::IniFormat).value("AIApiKey").toString(), leftoverKey);
    QCOMPARE(m_log->containing("kept for this session only").size(), 1);

    // A key typed in this session lives in memory only.
    global("AIApiKey") = typedKey;
    QCOMPARE(AIApiKey::store()->read(AIApiKey::name()), typedKey);
    QVERIFY(!fileText(ini()).contains(typedKey));
    QVERIFY(!fileText(nativeSettingsPath()).contains(typedKey));
}

void TestBuilderPortable::keyAppearsInNoLogLine()
{
    for (const QString &key : { leftoverKey, typedKey }) {
        QVERIFY(m_log->containing(key).isEmpty());
        QVERIFY(!fileText(m_program.path() + "/Brelvik.log").contains(key));
    }
}

BRELVIK_TEST_CORE_MAIN(TestBuilderPortable)
#include "tst_builder_portable.moc"
