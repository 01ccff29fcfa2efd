/*
 * Checks the helpers shared by the AI back-ends and the identity each back-end reports. JSON
 * values are turned into QVariants and back, with care for which numbers become integers;
 * messageWithContext appends a redacted context to a prompt; failedTransportError makes an error
 * text from a transport response. The tests call these functions directly with literal input and
 * start no request. The conversion tests share one rule: a whole number that fits 64 bits becomes
 * a qint64, any other number stays a double.
 */
#include "AIProvider.h"
#include "AnthropicHttpProvider.h"
#include "ClaudeCodeProcessProvider.h"
#include "CoreTestMain.h"
#include "NullAIProvider.h"
#include "OpenAICompatibleHttpProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <limits>

class TestAIProvider : public QObject
{
    Q_OBJECT

private slots:
    void jsonNumbersAndScalars_data();
    void jsonNumbersAndScalars();
    void jsonNullMemberKeepsItsKey();
    void jsonNested();
    void variantMapToJsonObject();
    void contextBlock_data();
    void contextBlock();
    void failedTransport_data();
    void failedTransport();
    void providerIds();
};

void TestAIProvider::jsonNumbersAndScalars_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("3") << QByteArray("3") << QVariant(qint64(3));
    // JSON does not separate integers from reals, so the value decides: 3.0 becomes the integer 3,
    // while 3.5 stays a double.
    QTest::newRow("3.0") << QByteArray("3.0") << QVariant(qint64(3));
    QTest::newRow("3.5") << QByteArray("3.5") << QVariant(3.5);
    // Becomes a plain integer zero, so the sign is lost.
    QTest::newRow("-0.0") << QByteArray("-0.0") << QVariant(qint64(0));
    QTest::newRow("-7") << QByteArray("-7") << QVariant(qint64(-7));
    QTest::newRow("1e19 is beyond 64 bits") << QByteArray("1e19") << QVariant(1e19);
    // The highest qint64 is 2^63 - 1, so this value is one too many and must stay a double;
    // converting it would overflow.
    QTest::newRow("2^63 is beyond 64 bits")
        << QByteArray("9223372036854775808") << QVariant(9223372036854775808.0);
    QTest::newRow("-1e300") << QByteArray("-1e300") << QVariant(-1e300);
    // The range is not symmetric: -2^63 still fits, although +2^63 in the row above does not.
    QTest::newRow("-2^63 is the lowest integer")
        << QByteArray("-9223372036854775808")
        << QVariant(std::numeric_limits<qint64>::min());
    // Up to this size a double holds every whole number exactly, so nothing is lost on the way to
    // qint64.
    QTest::newRow("2^53") << QByteArray("9007199254740992") << QVariant(qint64(9007199254740992));
    QTest::newRow("true") << QByteArray("true") << QVariant(true);
    QTest::newRow("string") << QByteArray("\"rose\"") << QVariant(QStringLiteral("rose"));
    QTest::newRow("null") << QByteArray("null") << QVariant();
}

void TestAIProvider::jsonNumbersAndScalars()
{
    QFETCH(QByteArray, json);
    QFETCH(QVariant, expected);

    // Wrapped in an array because a QJsonDocument holds an array or an object at its top level,
    // not a bare scalar.
    const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]");
    QVERIFY(document.isArray());
    const QVariant value = jsonToVariant(document.array().at(0));
    // Types are compared on their own, since QVariant's comparison converts between numbers and
    // would accept 3.0 for the integer 3.
    QCOMPARE(value.userType(), expected.userType());
    QCOMPARE(value, expected);
    if (expected.userType() == QMetaType::LongLong)
        QCOMPARE(value.toLongLong(), expected.toLongLong());
}

// A null member becomes an invalid QVariant under its key, so a caller can tell "given as null"
// from "not given" with contains(), while value() looks the same for both.
void TestAIProvider::jsonNullMemberKeepsItsKey()
{
    const QJsonObject object =
        QJsonDocument::fromJson("{\"memo\":null,\"name\":\"Rose\"}").object();
    const QVariantMap map = jsonObjectToVariantMap(object);
    QCOMPARE(map.keys(), QStringList({ "memo", "name" }));
    QVERIFY(!map.value("memo").isValid());
    QCOMPARE(map.value("name"), QVariant(QStringLiteral("Rose")));
}

void TestAIProvider::jsonNested()
{
    const QJsonObject object = QJsonDocument::fromJson(
        "{\"target\":{\"A\":12,\"B\":0.5},\"notes\":[\"rose\",2,[true]]}").object();
    const QVariantMap map = jsonObjectToVariantMap(object);

    const QVariantMap target = map.value("target").toMap();
    // The integer rule holds at every depth: 12 inside "target" is a qint64, and 0.5 beside it
    // stays a double.
    QCOMPARE(target.value("A").userType(), int(QMetaType::LongLong));
    QCOMPARE(target.value("B"), QVariant(0.5));
    const QVariantList notes = map.value("notes").toList();
    QCOMPARE(notes.size(), 3);
    QCOMPARE(notes.at(0), QVariant(QStringLiteral("rose")));
    QCOMPARE(notes.at(1), QVariant(qint64(2)));
    QCOMPARE(notes.at(2).toList(), QVariantList({ true }));

    // And back again, unchanged.
    QCOMPARE(variantMapToJson(map), object);
}

// Covers types that the reading direction does not produce, such as int and QStringList, since
// callers may build a map by hand.
void TestAIProvider::variantMapToJsonObject()
{
    QVariantMap nested;
    nested.insert("depth", 2.5);
    QVariantMap map;
    map.insert("count", 7);
    // 2^40 does not fit a 32-bit int, so a conversion through int would show here; it is still
    // small enough for a double to hold exactly.
    map.insert("big", qint64(1) << 40);
    // A QStringList is a type of its own, not a QVariantList, yet must become a JSON array as
    // well.
    map.insert("words", QStringList({ "rose", "oud" }));
    map.insert("nested", nested);
    map.insert("list", QVariantList({ 1, QStringLiteral("two"), QVariantMap({ { "x", false } }) }));
    map.insert("flag", true);

    const QJsonObject object = variantMapToJson(map);
    QCOMPARE(object.value("count"), QJsonValue(7));
    QCOMPARE(object.value("big"), QJsonValue(qint64(1) << 40));
    QCOMPARE(object.value("words"), QJsonValue(QJsonArray({ "rose", "oud" })));
    QCOMPARE(object.value("nested"), QJsonValue(QJsonObject({ { "depth", 2.5 } })));
    QCOMPARE(object.value("list"),
             QJsonValue(QJsonArray({ 1, "two", QJsonObject({ { "x", false } }) })));
    QCOMPARE(object.value("flag"), QJsonValue(true));
}

void TestAIProvider::contextBlock_data()
{
    QTest::addColumn<QVariantMap>("context");
    QTest::addColumn<QString>("expected");

    const QString prompt = QStringLiteral("Describe a green chypre.");
    QTest::newRow("no context") << QVariantMap() << prompt;
    // When redaction leaves nothing, the heading "Context:" must go too, and the prompt comes back
    // as it was. The number 42 shows that the key decides, whatever type the value has.
    QTest::newRow("every entry redacted")
        << QVariantMap({ { "Memo", "private" }, { "GUID", 42 }, { "Suppliers", "Acme" } })
        << prompt;
    QTest::newRow("one entry survives")
        << QVariantMap({ { "Memo", "private" }, { "Name", "Rose absolute" } })
        << prompt + "\n\nContext:\n{\"Name\":\"Rose absolute\"}";
    // Redaction reaches into nested maps: KVPrice is dropped by its key, whereas Ref stays and
    // only the identifier inside its text is masked.
    QTest::newRow("nested, with an identifier masked")
        << QVariantMap({ { "material",
                           QVariantMap({ { "KVPrice", 12.5 },
                                         { "Ref", "id 123e4567-e89b-12d3-a456-426614174000" } }) } })
        << prompt + "\n\nContext:\n{\"material\":{\"Ref\":\"id [redacted-id]\"}}";
}

void TestAIProvider::contextBlock()
{
    QFETCH(QVariantMap, context);
    QFETCH(QString, expected);
    // Kept to show that redaction works on a copy and leaves the caller's map as it was.
    const QVariantMap before = context;
    QCOMPARE(messageWithContext(QStringLiteral("Describe a green chypre."), context), expected);
    QCOMPARE(context, before);
}

void TestAIProvider::failedTransport_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    // A text from the transport wins: the body "ignored" and the status must not show up in the
    // result.
    QTest::newRow("the transport's text passes unchanged")
        << "timeout after 120 s (cloud endpoint)" << 0 << QByteArray("ignored")
        << "timeout after 120 s (cloud endpoint)";
    QTest::newRow("no text: status and body") << QString() << 503 << QByteArray("busy")
                                              << "HTTP 503: busy";
    // 5006 bytes long, to prove that the body is not shortened, with a "%1" that must survive the
    // formatting of the message.
    const QByteArray longBody = QByteArray(5000, 'z') + "%1 end";
    QTest::newRow("the whole body, placeholders kept")
        << QString() << 400 << longBody << "HTTP 400: " + QString::fromUtf8(longBody);
}

void TestAIProvider::failedTransport()
{
    QFETCH(QString, error);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    AITransport::Response response;
    response.status = status;
    response.body = body;
    response.error = error;
    QCOMPARE(failedTransportError(response), expected);
}

// The identifiers are spelled out as literals because they are also data: presets name them as
// providerClass and provenance markers as provider, so changing one would cut off stored text.
void TestAIProvider::providerIds()
{
    QCOMPARE(AIProvider::anthropicId(), QStringLiteral("anthropic"));
    QCOMPARE(AIProvider::openAICompatibleId(), QStringLiteral("openai-compat"));
    QCOMPARE(AIProvider::claudeCodeId(), QStringLiteral("claude-code"));
    QCOMPARE(AIProvider::nullId(), QStringLiteral("null"));
    // Each back-end reports its own identity.
    QCOMPARE(AnthropicHttpProvider(nullptr, QString(), QString(), QString()).id(),
             QStringLiteral("anthropic"));
    // Built with a null first argument and empty strings: id() must answer without a configured
    // back-end.
    QCOMPARE(OpenAICompatibleHttpProvider(nullptr, QString(), QString(), QString()).id(),
             QStringLiteral("openai-compat"));
    QCOMPARE(ClaudeCodeProcessProvider(nullptr, QString()).id(), QStringLiteral("claude-code"));
    QCOMPARE(NullAIProvider().id(), QStringLiteral("null"));
}

BRELVIK_TEST_CORE_MAIN(TestAIProvider)
#include "tst_aiprovider.moc"
