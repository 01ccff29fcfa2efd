/*
 * Checks how a free-text reply is turned into a map of target fields. parseTargetReply has to
 * honour a well-formed JSON object, bare or fenced, and where none can be read, the expected maps
 * hold the quoted fields that can still be picked out of the text. jsonObjectInReply is held to
 * the first half alone: an object or nothing. The short cases sit in _data tables that Qt Test
 * feeds row by row to the function of the same name, and a separate test repeats the main paths
 * with about 100 KB of text.
 */
#include "TargetReply.h"
#include "TestEnvironment.h"

#include <QTest>

class TestTargetReply : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void largeReply();
    void jsonObjectInReplyKeepsToObjects_data();
    void jsonObjectInReplyKeepsToObjects();
};

void TestTargetReply::parse_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QVariantMap>("expected");

    // A well-formed object passes through as it is: the repeated lemon stays in the list and
    // "musk, musk" stays one string. Notes are tidied only in the field-by-field rows further
    // down.
    QTest::newRow("bare object with white space: types kept, notes untouched")
        << "\n  {\"target\":\"A=10 D=70\",\"perfumeApplication\":3,\"topNotes\":[\"lemon\",\"lemon\"],"
           "\"baseNotes\":\"musk, musk\",\"extra\":{\"x\":1.5}}  \n"
        << QVariantMap { { "target", "A=10 D=70" },
                         { "perfumeApplication", qint64(3) },
                         { "topNotes", QVariantList { "lemon", "lemon" } },
                         { "baseNotes", "musk, musk" },
                         { "extra", QVariantMap { { "x", 1.5 } } } };
    QTest::newRow("prose then a JSON fence in capitals")
        << "Here is your target:\n```JSON\n{\"target\": \"C=20\", \"name\": \"Amber Veil\"}\n```\nEnjoy."
        << QVariantMap { { "target", "C=20" }, { "name", "Amber Veil" } };
    QTest::newRow("untagged fence")
        << "```\n{\"name\": \"Plain\"}\n```" << QVariantMap { { "name", "Plain" } };
    QTest::newRow("the first of two fences")
        << "```json\n{\"name\": \"First\"}\n``` and ```json\n{\"name\": \"Second\"}\n```"
        << QVariantMap { { "name", "First" } };
    QTest::newRow("python fence: field by field")
        << "```python\n{\"target\": \"R=40 W=60\", \"sex\": \"Male\"}\n```"
        << QVariantMap { { "target", "R=40 W=60" }, { "sex", "Male" } };
    // The run of commas makes the JSON invalid, so the fields are read one at a time, and " A=10 "
    // loses its outer blanks on that path.
    QTest::newRow("broken JSON: field by field, trimmed")
        << "{\"target\": \" A=10 \", \"name\": \"Salt Skin\", \"tone\": \"fresh\",,, }"
        << QVariantMap { { "target", "A=10" }, { "name", "Salt Skin" }, { "tone", "fresh" } };
    QTest::newRow("memo cut off before its closing quote")
        << "{\"name\": \"Dusk\", \"memo\": \"a warm amber over sandalwood and"
        << QVariantMap { { "name", "Dusk" }, { "memo", "a warm amber over sandalwood and" } };
    QTest::newRow("escaped quote cuts the value, the backslash kept")
        << "{\"name\": \"The \\\"Rose\\\" Garden\", \"family\": \"Floral\"" 
        << QVariantMap { { "name", "The \\" }, { "family", "Floral" } };
    // The trailing comma rules out the JSON path. The fallback takes quoted strings only, so 12
    // and the array leave no entry at all, not an empty one.
    QTest::newRow("number and array values are not found")
        << "{\"target\": 12, \"topNotes\": [\"a\"], \"sex\": \"Unisex\",}"
        << QVariantMap { { "sex", "Unisex" } };
    QTest::newRow("field names keep their letter case")
        << "{\"TopNotes\": \"bergamot\", \"Name\": \"X\", \"market\": \"niche\",}"
        << QVariantMap { { "market", "niche" } };
    // Repeats are matched without regard to case and the first spelling wins: Bergamot, bergamot,
    // blank, Lemon, lemon becomes Bergamot, Lemon.
    QTest::newRow("notes without blanks and repeats")
        << "{\"topNotes\": \"Bergamot, bergamot, , Lemon , lemon\", \"heartNotes\": \",,rose,\","
        << QVariantMap { { "topNotes", "Bergamot, Lemon" }, { "heartNotes", "rose" } };
    QTest::newRow("fifteen notes keep the first twelve")
        << "{\"baseNotes\": \"n1, n2, n3, n4, n5, n6, n7, n8, n9, n10, n11, n12, n13, n14, n15\""
        << QVariantMap { { "baseNotes", "n1, n2, n3, n4, n5, n6, n7, n8, n9, n10, n11, n12" } };
    // A field that is present but empty keeps its key, which sets it apart from a field that was
    // not found.
    QTest::newRow("an empty value is kept") << "{\"name\": \"\", oops"
                                            << QVariantMap { { "name", "" } };
    QTest::newRow("plain prose: nothing") << "I cannot help with that." << QVariantMap();
    QTest::newRow("empty reply") << QString() << QVariantMap();
    QTest::newRow("a JSON array: nothing") << "[{\"name\": 1}]" << QVariantMap();
}

void TestTargetReply::parse()
{
    QFETCH(QString, reply);
    QFETCH(QVariantMap, expected);
    // Comparing whole maps also catches a key that should not be there.
    QCOMPARE(parseTargetReply(reply), expected);
}

void TestTargetReply::largeReply()
{
    // A long memo cut off by the output limit still comes back whole.
    const QString memo = QString("warm amber, ").repeated(100 * 1024 / 12);
    // The memo is 8533 repeats of 12 characters, 102396 in all. With no closing quote it runs to
    // the end of the reply, and its last blank is trimmed.
    const QString reply = "Sure! {\"target\": \"C=20 F=15\", \"name\": \"Long\", \"memo\": \"" + memo;
    QVERIFY(reply.size() > 100 * 1000);
    const QVariantMap parsed = parseTargetReply(reply);
    QCOMPARE(parsed.value("target").toString(), QString("C=20 F=15"));
    QCOMPARE(parsed.value("memo").toString(), memo.trimmed());

    // The same size as one object and as a fenced block.
    const QString object = "{\"name\": \"Long\", \"memo\": \"" + memo + "\"}";
    // Here the string is closed and the object is valid, so the memo comes back untrimmed, final
    // blank included.
    QCOMPARE(parseTargetReply(object).value("memo").toString(), memo);
    QCOMPARE(parseTargetReply("Here:\n```json\n" + object + "\n```").value("memo").toString(), memo);
}

void TestTargetReply::jsonObjectInReplyKeepsToObjects_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QVariantMap>("expected");
    QTest::newRow("object") << " {\"a\": 1} " << QVariantMap { { "a", qint64(1) } };
    QTest::newRow("fenced, prose around") << "x ```json {\"a\": \"b\"} ``` y"
                                          << QVariantMap { { "a", "b" } };
    // parseTargetReply keeps a value cut off like this one; the strict function must return an
    // empty map.
    QTest::newRow("quoted fields are not picked out") << "{\"name\": \"cut" << QVariantMap();
    QTest::newRow("fenced array") << "```json\n[1, 2]\n```" << QVariantMap();
}

void TestTargetReply::jsonObjectInReplyKeepsToObjects()
{
    QFETCH(QString, reply);
    QFETCH(QVariantMap, expected);
    QCOMPARE(jsonObjectInReply(reply), expected);
}

BRELVIK_TEST_MAIN(TestTargetReply)
#include "tst_targetreply.moc"
