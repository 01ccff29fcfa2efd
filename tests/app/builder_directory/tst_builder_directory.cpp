#include "../BuilderTestSupport.h"

#include "AIApiKey.h"
#include "ActiveSynthesis.h"
#include "CoreTestMain.h"
#include "KVFileDatabase.h"
#include "KVFileFormulasService.h"
#include "KVFileRMService.h"
#include "LogCapture.h"
#include "Logger.h"
#include "RuleBasedSynthesis.h"
#include "FormulaSynthesis.h"
#include "ServicePointers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString leftoverKey = QStringLiteral("sk-ant-leftover-4f9c2e7a");
const QString laterKey = QStringLiteral("sk-ant-typed-later-81d3");
} // namespace

// The start-up of an installation that stored its own data directory, the
// classic synthesis, and (an older version did so) the AI key in clear text.
class TestBuilderDirectory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storedDirectoryMovesDirectoryAndLog();
    void databasePathsStayBelowTheDefault();
    void storesGetTheDirectory();
    void storedClassicSynthesisSelectsRuleBasedEngine();
    void leftoverKeyMovedToCredentialStore();
    void keyAppearsInNoSettingsFileAndNoLogLine();

private:
    QTemporaryDir m_program;
    QTemporaryDir m_data;
    QString m_directory;
    std::shared_ptr<QHash<QString, QString>> m_secrets;
    std::unique_ptr<LogCapture> m_log;
};

void TestBuilderDirectory::initTestCase()
{
    m_directory = m_data.path() + "/my data/";
    QVERIFY(QDir().mkpath(m_directory));
    {
        QSettings settings(nativeSettingsPath(), QSettings::NativeFormat);
        settings.setValue("Directory", m_directory);
        settings.setValue("ClassicSynthesis", true);
        settings.setValue("AIApiKey", leftoverKey);
    }
    QVERIFY(fileText(nativeSettingsPath()).contains(leftoverKey));

    BrelvikBuilder::setProgramFolder(m_program.path());
    m_secrets = std::make_shared<QHash<QString, QString>>();
    auto secrets = m_secrets;
    BrelvikBuilder::setCredentialStoreMaker(
        [secrets] { return std::make_unique<PersistentTestStore>(secrets); });
    m_log = std::make_unique<LogCapture>(LogCapture::Everything);
    BrelvikBuilder::instance()->construct();
}

void TestBuilderDirectory::storedDirectoryMovesDirectoryAndLog()
{
    const QString d = m_directory;
    QCOMPARE(globalText("Directory"), d);
    Logger() << "directory-mode log line";
    QVERIFY(fileText(d + "Brelvik.log").contains("directory-mode log line"));
    QVERIFY(!QFile::exists(QDir::homePath() + "/.Brelvik/Brelvik.log"));
    QCOMPARE(globalText("StockDir"), d + "Stock/");
    compareDataDirectoryFiles(d);
}

// Re-derived from the final data directory only once the database is chosen.
void TestBuilderDirectory::databasePathsStayBelowTheDefault()
{
    const QString database = QDir::homePath() + "/.Brelvik/User/USR1/";
    QCOMPARE(globalText("SettingsFile"), database + "USR1SFX.DAT");
    QCOMPARE(globalText("FormulasFile"), database + "USR1FORM.DAT");
    QCOMPARE(globalText("FormulasDir"), database + "FORMULAS/");
    QCOMPARE(globalText("FormatsFile"), QDir::homePath() + "/.Brelvik/FormatDB.DAT");
    QCOMPARE(globalText("MaterialsFile"), database + "USR1.DAT");
    QCOMPARE(globalText("UpdateDbSettingsFile"), database + "UpdateOptions.ini");
}

void TestBuilderDirectory::storesGetTheDirectory()
{
    QCOMPARE(dynamic_cast<KVFileDatabase *>(kvDatabase())->directory(), m_directory);
    QCOMPARE(dynamic_cast<KVFileRMService *>(rmService())->directory(), m_directory);
    QCOMPARE(dynamic_cast<KVFileDatabase *>(kvDatabase())->stockDir(), m_directory + "Stock/");
}

void TestBuilderDirectory::storedClassicSynthesisSelectsRuleBasedEngine()
{
    QVERIFY(dynamic_cast<RuleBasedSynthesis *>(gSyn.engine().get()));
    QCOMPARE(bool(global("NewSynthesisEnabled")), false);
    QCOMPARE(bool(global("BudgetTargetEnabled")), false);
    global("ClassicSynthesis") = false;
    QVERIFY(dynamic_cast<FormulaSynthesis *>(gSyn.engine().get()));
    QCOMPARE(bool(global("NewSynthesisEnabled")), true);
    QCOMPARE(bool(global("BudgetTargetEnabled")), true);
}

void TestBuilderDirectory::leftoverKeyMovedToCredentialStore()
{
    QCOMPARE(m_secrets->value(AIApiKey::name()), leftoverKey);
    QCOMPARE(globalText("AIApiKey"), leftoverKey);
    QVERIFY(!QSettings(nativeSettingsPath(), QSettings::NativeFormat).contains("AIApiKey"));
    QVERIFY(!AIApiKey::sessionOnly());
    QVERIFY(!m_log->containing("moved from the settings to the credential store").isEmpty());

    // Later changes go to the store as well.
    global("AIApiKey") = laterKey;
    QCOMPARE(m_secrets->value(AIApiKey::name()), laterKey);
}

void TestBuilderDirectory::keyAppearsInNoSettingsFileAndNoLogLine()
{
    for (const QString &key : { leftoverKey, laterKey }) {
        QVERIFY(!fileText(nativeSettingsPath()).contains(key));
        QVERIFY(!fileText(m_directory + "Brelvik.log").contains(key));
        QVERIFY(m_log->containing(key).isEmpty());
    }
    QVERIFY(!fileText(nativeSettingsPath()).contains("AIApiKey"));
    // The rest of the AI settings are stored as usual.
    global("AIModel") = QStringLiteral("claude-sonnet-test");
    QVERIFY(fileText(nativeSettingsPath()).contains("claude-sonnet-test"));
}

BRELVIK_TEST_CORE_MAIN(TestBuilderDirectory)
#include "tst_builder_directory.moc"
