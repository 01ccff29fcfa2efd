/*
 * Checks what happens at start-up to a key found in the settings, one table row per situation. A
 * row seeds the settings entry and an in-memory store, hands that store to
 * AIApiKey::installAtStartup, then looks at the key in the test values, the store, the settings
 * and the log. Seeding must come first, because the takeover happens inside that call. Settings
 * outlive a row, so each row begins by clearing them.
 */
#include "AIApiKey.h"
#include "../AITestValues.h"
#include "Config.h"
#include "CoreTestMain.h"
#include "LogCapture.h"

#include <QHash>
#include <QSettings>
#include <QTest>

namespace {

// A credential store in memory that claims to persist; with `refuses` it
// takes nothing.
class TestStore : public ICredentialStore
{
public:
    TestStore(bool persistent, bool refuses)
        : m_persistent(persistent)
        , m_refuses(refuses)
    {
    }
    QString read(const QString &key) override { return m_secrets.value(key); }
    bool write(const QString &key, const QString &secret) override
    {
        if (m_refuses)
            return false;
        m_secrets.insert(key, secret);
        return true;
    }
    bool persistent() const override { return m_persistent; }

private:
    bool m_persistent;
    bool m_refuses;
    QHash<QString, QString> m_secrets;
};

QSettings *settings()
{
    static QSettings s(QString::fromLatin1(BrelvikOrganization),
                       QString::fromLatin1(BrelvikApplication));
    return &s;
}

} // namespace

// The key an older installation left in clear text in the settings, taken
// over at start-up.
class TestAIApiKey : public QObject
{
    Q_OBJECT

private slots:
    void leftoverAtStartup_data();
    void leftoverAtStartup();
};

void TestAIApiKey::leftoverAtStartup_data()
{
    QTest::addColumn<QString>("store"); // "secret service", "refusing", "session"
    QTest::addColumn<QString>("inStore");
    QTest::addColumn<QVariant>("leftover"); // invalid: no entry
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("entryStays");

    QTest::newRow("moved") << "secret service" << "" << QVariant("sk-left-1") << "sk-left-1" << false;
    QTest::newRow("store refuses: kept in the settings, used now")
        << "refusing" << "" << QVariant("sk-left-2") << "sk-left-2" << true;
    // This store accepts writes and only reports that it does not persist, so a takeover that
    // looked at the result of write() alone would delete the entry and fail here.
    QTest::newRow("no secret service: kept in the settings, used now")
        << "session" << "" << QVariant("sk-left-3") << "sk-left-3" << true;
    QTest::newRow("store holds a key: it wins, the clear text goes")
        << "secret service" << "sk-stored-4" << QVariant("sk-old-4") << "sk-stored-4" << false;
    QTest::newRow("empty entry removed") << "secret service" << "" << QVariant("") << "" << false;
    QTest::newRow("no entry") << "secret service" << "sk-stored-5" << QVariant() << "sk-stored-5"
                              << false;
}

void TestAIApiKey::leftoverAtStartup()
{
    QFETCH(QString, store);
    QFETCH(QString, inStore);
    QFETCH(QVariant, leftover);
    QFETCH(QString, key);
    QFETCH(bool, entryStays);

    AITestValues::reset();
    settings()->remove(AIApiKey::name());
    // QVariant() writes nothing, while QVariant("") is valid and writes an empty entry; that keeps
    // the last two rows apart.
    if (leftover.isValid())
        settings()->setValue(AIApiKey::name(), leftover);
    settings()->sync();

    auto credentials = std::make_unique<TestStore>(store != QLatin1String("session"),
                                                   store == QLatin1String("refusing"));
    if (!inStore.isEmpty())
        credentials->write(AIApiKey::name(), inStore);
    // Taken before the move, since the unique_ptr is null afterwards; the pointer is good only
    // while the installed store lives.
    ICredentialStore *installed = credentials.get();

    LogCapture log(LogCapture::Everything);
    AIApiKey::installAtStartup(std::move(credentials));

    QCOMPARE(AITestValues::value(AIApiKey::name())->toString(), key);
    if (store == QLatin1String("secret service"))
        QCOMPARE(installed->read(AIApiKey::name()), key);
    // Brings in changes made through other QSettings objects before the entry is looked up.
    settings()->sync();
    QCOMPARE(settings()->contains(AIApiKey::name()), entryStays);
    if (entryStays)
        QCOMPARE(settings()->value(AIApiKey::name()).toString(), leftover.toString());
    QCOMPARE(log.containing("kept for this session only").size(),
             store == QLatin1String("session") ? 1 : 0);
    // No secret may reach the log, whichever key won. Empty strings are skipped because every text
    // contains them.
    for (const QString &secret : { key, leftover.toString(), inStore })
        if (!secret.isEmpty())
            QVERIFY2(log.containing(secret).isEmpty(), qPrintable(log.all().join('\n')));
}

BRELVIK_TEST_CORE_MAIN(TestAIApiKey)
#include "tst_aiapikey.moc"
