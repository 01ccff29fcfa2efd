/*
 * Checks the one-line marker that records which AI provider, endpoint and model produced a text,
 * and when. aiProvenanceMarker writes it, prependProvenanceMarker puts it above a memo, and
 * parseProvenanceMarker reads it back from any text. The tests write with a fixed UTC time and
 * compare the exact string, then parse it again, so writer and reader are held to the same format.
 * Further rows feed the reader incomplete or unusual markers.
 */
#include "AIProvenance.h"
#include "TestEnvironment.h"

#include <QtTest>

namespace {

// In UTC, so the expected text ends in "Z" and does not depend on the time zone of the machine
// running the test.
const QDateTime March1 { QDate(2025, 3, 1), QTime(12, 0), Qt::UTC };
const QString March1Marker
    = "<<<AI: provider=anthropic base= model=claude-opus-4-7 date=2025-03-01T12:00:00Z>>>";

} // namespace

class TestAIProvenance : public QObject
{
    Q_OBJECT

private slots:
    // The empty endpoint is still written as "base=" and must read back as empty, without
    // swallowing the model that follows it.
    void markerReadsBack()
    {
        const QString marker = aiProvenanceMarker("anthropic", "", "claude-opus-4-7", March1);
        QCOMPARE(marker, March1Marker);
        const AIProvenance read = parseProvenanceMarker(marker);
        QVERIFY(read.valid);
        QCOMPARE(read.provider, QString("anthropic"));
        QVERIFY(read.base.isEmpty());
        QCOMPARE(read.model, QString("claude-opus-4-7"));
        QCOMPARE(read.date, March1);
    }

    void endpoint_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("writtenModel");
        // User name, password, query and fragment may all carry secrets, and a marker is stored
        // with the memo; of this URL only scheme, host and path remain.
        QTest::newRow("credentials, query and fragment dropped") << "https://u:t@host/v1?key=x#f"
                                                                 << "m"
                                                                 << "https://host/v1"
                                                                 << "m";
        QTest::newRow("plain endpoint kept") << "http://127.0.0.1:11434/v1"
                                             << "llama3"
                                             << "http://127.0.0.1:11434/v1"
                                             << "llama3";
        // "%2F" must not be decoded to "/", which would turn one path segment into two.
        QTest::newRow("escaped slash kept") << "http://h/a%2Fb"
                                            << "m"
                                            << "http://h/a%2Fb"
                                            << "m";
        QTest::newRow("user name only dropped") << "https://token@host/v1"
                                                << "m"
                                                << "https://host/v1"
                                                << "m";
        // A bare "?" is an empty query and goes as well, so the two spellings of one endpoint give
        // the same marker.
        QTest::newRow("empty query dropped") << "https://host/v1?"
                                             << "m"
                                             << "https://host/v1"
                                             << "m";
        // Text like "%3" and "%4" in a value is what chained QString::arg calls would replace with
        // a later argument.
        QTest::newRow("place holders in the values stay") << "http://h/%3"
                                                          << "model-%4"
                                                          << "http://h/%3"
                                                          << "model-%4";
    }
    void endpoint()
    {
        QFETCH(QString, base);
        QFETCH(QString, model);
        QFETCH(QString, written);
        QFETCH(QString, writtenModel);
        const QString marker = aiProvenanceMarker("openai-compat", base, model, March1);
        // The expected marker is joined with + so that such place holders in the row's values stay
        // untouched here too.
        QCOMPARE(marker,
                 "<<<AI: provider=openai-compat base=" + written + " model=" + writtenModel
                     + " date=2025-03-01T12:00:00Z>>>");
        const AIProvenance read = parseProvenanceMarker(marker);
        QVERIFY(read.valid);
        QCOMPARE(read.base, written);
        QCOMPARE(read.model, writtenModel);
        QCOMPARE(read.date, March1);
    }

    void prepend_data()
    {
        // One day before March1, so it differs from the new marker in the date alone.
        const QString older
            = aiProvenanceMarker("anthropic", "", "claude-opus-4-7", March1.addDays(-1));
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty memo") << "" << March1Marker;
        QTest::newRow("one line") << "Soft rose." << March1Marker + "\n\nSoft rose.";
        // A memo already headed by this very marker comes back unchanged, so prepending twice does
        // no harm.
        QTest::newRow("same marker")
            << March1Marker + "\n\nSoft rose." << March1Marker + "\n\nSoft rose.";
        // A marker with another date is kept below the new one, which leaves a history with the
        // newest entry first.
        QTest::newRow("older marker")
            << older + "\n\nSoft rose." << March1Marker + "\n\n" + older + "\n\nSoft rose.";
    }
    void prepend()
    {
        QFETCH(QString, memo);
        QTEST(prependProvenanceMarker(memo, March1Marker), "expected");
    }

    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("model");
        QTest::newRow("no marker") << "Soft rose." << false << ""
                                   << "";
        // Provider and model are present but come back empty: without a date the text is not taken
        // as a marker at all. A missing provider has the same effect below.
        QTest::newRow("no date") << "<<<AI: provider=anthropic base= model=m>>>" << false << ""
                                 << "";
        // Here the date key exists but cannot be read, so the provider is filled in although the
        // result is invalid. Callers must therefore check valid, not whether provider is empty.
        QTest::newRow("unreadable date")
            << "<<<AI: provider=anthropic date=yesterday>>>" << false << "anthropic"
            << "";
        QTest::newRow("no provider") << "<<<AI: model=m date=2025-03-01T12:00:00Z>>>" << false << ""
                                     << "";
        // The opening is matched without regard to case. This row also has no base, which a valid
        // marker may lack.
        QTest::newRow("lower-case opening")
            << "<<<ai: provider=ollama model=m date=2025-03-01T12:00:00Z>>>" << true << "ollama"
            << "m";
        QTest::newRow("text before skipped")
            << "notes\n<<<AI: provider=anthropic model=m date=2025-03-01T12:00:00Z>>>" << true
            << "anthropic"
            << "m";
        // Together with prepending on top, this makes the newest marker the one that is reported.
        QTest::newRow("first marker counts")
            << "<<<AI: provider=a model=first date=2025-03-01T12:00:00Z>>>\n\n"
               "<<<AI: provider=b model=second date=2025-03-02T12:00:00Z>>>"
            << true << "a"
            << "first";
        // Within one marker a repeated key overwrites the earlier value: model=m, then model=n,
        // reads as "n".
        QTest::newRow("later key wins")
            << "<<<AI: provider=a model=m model=n date=2025-03-01T12:00:00Z>>>" << true << "a"
            << "n";
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const AIProvenance read = parseProvenanceMarker(text);
        QCOMPARE(read.valid, valid);
        QTEST(read.provider, "provider");
        QTEST(read.model, "model");
        // A valid result goes with a readable date, and an invalid one never carries a usable
        // date.
        QCOMPARE(read.date.isValid(), valid);
    }
};

BRELVIK_TEST_MAIN(TestAIProvenance)
#include "tst_aiprovenance.moc"
