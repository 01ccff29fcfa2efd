/*
 * Checks that redacting a payload drops entries whose key is on a given list and masks identifiers
 * inside the texts that remain. Two tests are table-driven: Qt Test calls payload_data() and
 * texts_data() first, then runs payload() and texts() once per row, and these fetch the columns by
 * name. The other tests cover the standard key list, the shape of lists and the caller's input
 * staying as it was. The constants at the top supply the sample identifiers and the expected mask
 * to all of them.
 */
#include "PayloadRedaction.h"
#include "TestEnvironment.h"

#include <QDateTime>

namespace {

const QString id = QStringLiteral("123e4567-e89b-12d3-a456-426614174000");
// Besides the capitals, the last digits differ from those of id, so these are two separate
// identifiers that both have to end up as the same mask.
const QString upperId = QStringLiteral("123E4567-E89B-12D3-A456-426614174ABC");
const QString masked = QStringLiteral("[redacted-id]");

} // namespace

class TestPayloadRedaction : public QObject
{
    Q_OBJECT

private slots:
    void keyList();
    void payload_data();
    void payload();
    void texts_data();
    void texts();
    void listKeepsShape();
    void inputUntouched();
};

void TestPayloadRedaction::keyList()
{
    // QStringList equality depends on order and case, so moving a key fails here just as dropping
    // one does.
    QCOMPARE(redactionKeys(),
             QStringList({ "StockRef6", "UniqueRef", "SKU", "OrderNo", "Suppliers", "Supplier",
                           "ArtPrice", "KVPrice", "Memo", "guid", "GUID" }));
}

void TestPayloadRedaction::payload_data()
{
    QTest::addColumn<QVariantMap>("input");
    QTest::addColumn<QVariantMap>("expected");

    QTest::newRow("empty") << QVariantMap() << QVariantMap();

    QTest::newRow("top-level keys")
        << QVariantMap{ { "Memo", "secret" }, { "GUID", "x" }, { "guid", "y" }, { "SKU", 1 },
                        { "StockRef6", "S" }, { "UniqueRef", "U" }, { "OrderNo", "O" },
                        { "Suppliers", "A" }, { "Supplier", "B" }, { "ArtPrice", 1.5 },
                        { "KVPrice", 2.5 }, { "Name", "Rose" } }
        << QVariantMap{ { "Name", "Rose" } };

    // A key has to match a listed one whole and in the same case. Memos begins with Memo and Guid
    // differs from guid only in its capital, yet both entries stay.
    QTest::newRow("other case, longer key and prefix are kept")
        << QVariantMap{ { "memo", "m" }, { "MEMO", "M" }, { "Memos", "ms" }, { "SKUs", 2 },
                        { "Guid", "g" } }
        << QVariantMap{ { "memo", "m" }, { "MEMO", "M" }, { "Memos", "ms" }, { "SKUs", 2 },
                        { "Guid", "g" } };

    QTest::newRow("nested map")
        << QVariantMap{ { "material", QVariantMap{ { "Name", "Iris" }, { "Memo", "m" },
                                                   { "inner", QVariantMap{ { "GUID", "g" },
                                                                           { "n", 1 } } } } } }
        << QVariantMap{ { "material", QVariantMap{ { "Name", "Iris" },
                                                   { "inner", QVariantMap{ { "n", 1 } } } } } };

    // A map emptied by redaction stays in place as an empty map, so the elements after it do not
    // shift.
    QTest::newRow("maps inside lists")
        << QVariantMap{ { "rows", QVariantList{ QVariantMap{ { "SKU", "1" }, { "Name", "A" } },
                                                QVariantList{ QVariantMap{ { "Memo", "x" } } },
                                                7 } } }
        << QVariantMap{ { "rows", QVariantList{ QVariantMap{ { "Name", "A" } },
                                                QVariantList{ QVariantMap() }, 7 } } };

    // Supplier and the inner GUID go by key, while Note keeps its key and only has the identifier
    // within its text masked.
    const QVariantHash hashIn{ { "Supplier", "Acme" }, { "Name", "Musk" }, { "Note", "id " + id },
                               { "deep", QVariantHash{ { "GUID", id }, { "keep", 1 } } } };
    const QVariantHash hashOut{ { "Name", "Musk" }, { "Note", "id " + masked },
                                { "deep", QVariantHash{ { "keep", 1 } } } };
    QTest::newRow("hash treated like a map")
        << QVariantMap{ { "h", hashIn } } << QVariantMap{ { "h", hashOut } };

    // The result has to be a QStringList again and not a general list, which the type check in
    // payload() confirms.
    QTest::newRow("string list treated like a list of texts")
        << QVariantMap{ { "ids", QStringList{ id, "plain", "a " + upperId } } }
        << QVariantMap{ { "ids", QStringList{ masked, "plain", "a " + masked } } };

    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    // The byte array spells out id in full and still passes, because only texts are searched. Id
    // stays because that spelling is not on the key list.
    QTest::newRow("other values pass unchanged")
        << QVariantMap{ { "n", 12 }, { "d", 3.25 }, { "b", true }, { "when", when },
                        { "bytes", QByteArray(id.toLatin1()) }, { "Id", 42 } }
        << QVariantMap{ { "n", 12 }, { "d", 3.25 }, { "b", true }, { "when", when },
                        { "bytes", QByteArray(id.toLatin1()) }, { "Id", 42 } };
}

// Equal maps are not enough, since QVariant equality may convert one type to another before
// comparing. The types of the top-level values are therefore compared too; the first check has by
// then established that both maps have the same keys.
void TestPayloadRedaction::payload()
{
    QFETCH(QVariantMap, input);
    QFETCH(QVariantMap, expected);
    const QVariantMap result = redactPayload(redactionKeys(), input);
    QCOMPARE(result, expected);
    // Containers keep their own types.
    for (auto it = result.constBegin(); it != result.constEnd(); ++it)
        QCOMPARE(it.value().userType(), expected.value(it.key()).userType());
}

void TestPayloadRedaction::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("alone") << id << masked;
    QTest::newRow("two ids") << id + " and " + upperId << masked + " and " + masked;
    QTest::newRow("upper-case digits") << upperId << masked;
    QTest::newRow("in braces") << "{" + id + "}" << "{" + masked + "}";
    // A hyphen counts as a boundary in front of an identifier, although hyphens also occur inside
    // it.
    QTest::newRow("after space, hyphen, quote, colon")
        << " " + id + "|-" + id + "|\"" + id + "\"|:" + id
        << " " + masked + "|-" + masked + "|\"" + masked + "\"|:" + masked;
    // A letter, digit or underscore touching the identifier makes it part of a longer word, and
    // the text is then left whole.
    QTest::newRow("letter before") << "x" + id << "x" + id;
    QTest::newRow("digit after") << id + "7" << id + "7";
    QTest::newRow("underscore before") << "_" + id << "_" + id;
    // The last group has 11 digits instead of 12.
    QTest::newRow("wrong shape") << "123e4567e-89b-12d3-a456-42661417400"
                                 << "123e4567e-89b-12d3-a456-42661417400";
    // The length is right, but the twelfth character of the last group is g.
    QTest::newRow("not hexadecimal") << "123e4567-e89b-12d3-a456-42661417400g"
                                     << "123e4567-e89b-12d3-a456-42661417400g";
    QTest::newRow("plain text") << "rose, jasmine" << "rose, jasmine";
}

// Sends each text through all three entry points, so a rule that held for a bare value but not
// inside a container would show up.
void TestPayloadRedaction::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(redactValue(redactionKeys(), text).toString(), expected);
    // The same text inside a map and a list.
    const QVariantMap map = redactPayload(redactionKeys(), { { "t", text } });
    QCOMPARE(map.value("t").toString(), expected);
    QCOMPARE(redactList(redactionKeys(), { text }).value(0).toString(), expected);
}

void TestPayloadRedaction::listKeepsShape()
{
    // None of the five elements may vanish, not even the emptied map or the empty list, or the
    // indexes used below would point at the wrong element.
    const QVariantList input{ QVariantMap{ { "Memo", "x" } }, id, 3, QVariantList(), QString() };
    const QVariantList result = redactList(redactionKeys(), input);
    QCOMPARE(result.size(), input.size());
    QCOMPARE(result.at(0).toMap(), QVariantMap());
    QCOMPARE(result.at(1).toString(), masked);
    QCOMPARE(result.at(2).toInt(), 3);
    QCOMPARE(result.at(3).toList(), QVariantList());

    // A caller's own key list is honoured instead of the standard one.
    const QVariantMap own = redactPayload({ "Name" }, { { "Name", "a" }, { "Memo", "b" } });
    // Memo is on the standard list but survives, so the given keys replace that list and are not
    // added to it.
    QCOMPARE(own, QVariantMap({ { "Memo", "b" } }));
}

void TestPayloadRedaction::inputUntouched()
{
    const QVariantMap input{ { "Memo", "m" }, { "t", id },
                             { "l", QVariantList{ QVariantMap{ { "SKU", 1 } } } } };
    const QVariantMap copy = input;
    // The returned map is dropped on purpose, since only the argument matters here.
    redactPayload(redactionKeys(), input);
    QCOMPARE(input, copy);
}

BRELVIK_TEST_MAIN(TestPayloadRedaction)
#include "tst_payloadredaction.moc"
