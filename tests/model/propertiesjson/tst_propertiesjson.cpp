/*
 * Checks how records turn into JSON objects and back through their lists of properties. Writing
 * takes the values from properties(), and reading passes a record's properties() together with an
 * object, which fills that record in place. The tests run a whole formula through JSON text, pin
 * the key sets, and then try single fields with values of the wrong type or range. Two helpers
 * supply the input: rose() gives a filled material, and materialWith() a complete object with one
 * value swapped.
 */
#include "Formula.h"
#include "Formular.h"
#include "PropertiesJson.h"
#include "RawMaterial.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// A material with a non-default value in many kinds of field, so a value lost on the way, or one
// that should have been overwritten, can be told from a default.
RawMaterial rose()
{
    RawMaterial m;
    m.Id = 42;
    m.Name = QStringLiteral("Rose Absolute");
    m.StockRef6 = QStringLiteral("3RM00042*");
    m.CLass2 = QStringLiteral("FA");
    m.ArtPrice = 123.25;
    m.DcCode = -7;
    // Above 127, so negative where char is signed. The checks go through uchar to get 233 on any
    // platform.
    m.RIFM = char(233);
    m.Hidden = true;
    m.CreatedNow = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7));
    m.Perfume = QVector<short> { 1, -2, 3 };
    // The empty string in the middle must keep its place in the list, and the accented letter
    // checks the text encoding.
    m.RemarkFra = QVector<QString> { QStringLiteral("soap"), QString(), QStringLiteral("crème") };
    Odosets profile;
    profile['A'] = 2;
    profile['F'] = 77.5;
    m.Class = profile;
    m.calculateGuid();
    return m;
}

// The object of a material with one field replaced.
QJsonObject materialWith(const QString &key, const QJsonValue &value)
{
    // Starts from a complete object because a missing key resets its field; this way just the
    // named key differs from a new record.
    RawMaterial m;
    QJsonObject object = propertiesToJson(m.properties());
    object.insert(key, value);
    return object;
}

} // namespace

class TestPropertiesJson : public QObject
{
    Q_OBJECT

private slots:
    void formulaRoundTrip();
    void formularKeys();
    void emptyObjectGivesZeroValues();
    // QtTest pairs the two by the _data suffix and runs readRules() once for each row.
    void readRules_data();
    void readRules();
    void writeRules();
    void profileKeys();
    void linesWithoutParts();
};

void TestPropertiesJson::formulaRoundTrip()
{
    Formula formula(QStringLiteral("ROSE ACCORD"), QStringLiteral("ROS00001"));
    formula.Id = -2;
    formula.DbId = 17;
    formula.Memo = QStringLiteral("Full memo\nsecond line");
    // Differs from formula.Memo, so the test can tell which of the two is written.
    formula.header.Memo = QStringLiteral("short memo");
    formula.Price = 12.5;
    formula.Rating = 4;
    formula.Artical = 9;
    formula.Hidden = true;
    formula.imported = true;
    // The 250 milliseconds are there to be lost: the text form ends at whole seconds.
    formula.Created = QDateTime(QDate(2026, 12, 14), QTime(23, 5, 9, 250));
    formula.Exported = QDateTime(QDate(2026, 12, 15), QTime(8, 0, 0));
    const RawMaterial material = rose();
    formula.Data
        = QList<MaterialPair> { MaterialPair(material, 10.5), MaterialPair(RawMaterial(), -1) };

    const QJsonObject object = propertiesToJson(formula.properties());
    // Exactly the 13 fields set above, without header.Memo. A property added to the record changes
    // this count.
    QCOMPARE(object.size(), 13);
    QCOMPARE(object.value("Created").toString(), QStringLiteral("2026-12-14 23:05:09"));
    QVERIFY(!object.contains("memo"));

    // Through the text form, as the archive stores it.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(object).toJson()).object();
    Formula back;
    // properties() refers to the fields of back itself, so reading through it fills back.
    propertiesFromJson(back.properties(), reread);
    QCOMPARE(QString(back.Name), QStringLiteral("ROSE ACCORD"));
    QCOMPARE(QString(back.Code), QStringLiteral("ROS00001"));
    QCOMPARE(QString(back.Memo), QStringLiteral("Full memo\nsecond line"));
    // The header's memo has no key of its own, so it doesn't survive the trip.
    QCOMPARE(QString(back.header.Memo), QString());
    QCOMPARE(qint64(back.Id), qint64(-2));
    QCOMPARE(qint64(back.DbId), qint64(17));
    QCOMPARE(double(back.Price), 12.5);
    QCOMPARE(int(back.Rating), 4);
    QCOMPARE(int(back.Artical), 9);
    QVERIFY(bool(back.Hidden));
    QVERIFY(bool(back.imported));
    QCOMPARE(QDateTime(back.Created), QDateTime(QDate(2026, 12, 14), QTime(23, 5, 9)));
    // This date has no milliseconds and comes back unchanged, unlike Created.
    QCOMPARE(QDateTime(back.Exported), formula.Exported.value());

    const QList<MaterialPair> lines = back.Data;
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).amount, 10.5);
    // A negative amount passes through, even beside an empty material.
    QCOMPARE(lines.at(1).amount, -1.0);
    const RawMaterial &m = lines.at(0).material;
    // The material's fields as they were written, and the untouched ones at
    // the values of a new record.
    QCOMPARE(qint64(m.Id), qint64(42));
    QCOMPARE(QString(m.Name), QStringLiteral("Rose Absolute"));
    QCOMPARE(QString(m.StockRef6), QStringLiteral("3RM00042*"));
    QCOMPARE(QString(m.CLass2), QStringLiteral("FA"));
    QCOMPARE(double(m.ArtPrice), 123.25);
    QCOMPARE(m.CreatedNow.value(), QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
    QCOMPARE(m.RemarkFra.value(),
             (QVector<QString> { QStringLiteral("soap"), QString(), QStringLiteral("crème") }));
    QCOMPARE(m.Perfume.value(), (QVector<short> { 1, -2, 3 }));
    QCOMPARE(m.Class.value()['A'], 2.0);
    QCOMPARE(m.Class.value()['F'], 77.5);
    QCOMPARE(m.Class.value().total(), 79.5);
    QCOMPARE(double(m.Impact), 0.0);
    QCOMPARE(int(m.SoluteRec), 0);
    // -1 is what a new record holds. It was written and read like any other value, since a missing
    // key would have given 0.
    QCOMPARE(qint64(m.Position), qint64(-1));
    QCOMPARE(QString(m.CasNo), QString());
    QCOMPARE(m.Flavour.value(), QVector<short>(21, 0));
    QVERIFY(!bool(m.Private));
    QCOMPARE(int(uchar(m.RIFM)), 233);
    QCOMPARE(short(m.DcCode), short(-7));
    QVERIFY(bool(m.Hidden));
    // The guid is unsigned, but reading accepts a number no higher than 2147483647 and turns a
    // larger one into 0. The computed guid may fall on either side, hence two expectations.
    if (material.guid <= 2147483647u)
        QCOMPARE(RawMaterialGuid(m.guid), RawMaterialGuid(material.guid));
    else
        QCOMPARE(RawMaterialGuid(m.guid), RawMaterialGuid(0));

    // A new record, not shared with the written formula.
    RawMaterial first = lines.at(0).material;
    // Changes a copy of the read material; the one the formula was written from must keep its
    // name.
    first.Name = QStringLiteral("Changed");
    QCOMPARE(QString(material.Name), QStringLiteral("Rose Absolute"));
}

void TestPropertiesJson::formularKeys()
{
    Formular entry(QStringLiteral("JASMINE"), QStringLiteral("JAS00002"), QStringLiteral("memo"),
                   3.5, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), 2, 7, 1, false);
    const QJsonObject object = propertiesToJson(entry.properties());
    QStringList keys = object.keys();
    keys.sort();
    // The full list is compared, so an extra key fails as well as a missing one. DbId, Exported
    // and Data, which a formula writes, are absent.
    QCOMPARE(keys,
             (QStringList { "Artical", "Code", "Created", "Hidden", "Id", "Memo", "Name", "Price",
                            "Rating" }));
    Formular back;
    propertiesFromJson(back.properties(), object);
    QCOMPARE(QString(back.Memo), QStringLiteral("memo"));
    QCOMPARE(qint64(back.Id), qint64(7));
    QCOMPARE(QDateTime(back.Created), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));

    RawMaterial material;
    // Guards the number of stored fields: adding or dropping a material property has to be matched
    // here.
    QCOMPARE(propertiesToJson(material.properties()).size(), 119);
}

void TestPropertiesJson::emptyObjectGivesZeroValues()
{
    Formula formula;
    // Gives Data a line beforehand, so the check shows that reading clears it and doesn't merely
    // leave it empty.
    formula.Data = QList<MaterialPair> { MaterialPair(rose(), 1) };
    propertiesFromJson(formula.properties(), QJsonObject());
    QCOMPARE(qint64(formula.Id), qint64(0));
    QCOMPARE(qint64(formula.DbId), qint64(0));
    QCOMPARE(int(formula.Rating), 0);
    QCOMPARE(double(formula.Price), 0.0);
    QVERIFY(QString(formula.Name).isEmpty());
    QVERIFY(QString(formula.Code).isEmpty());
    QVERIFY(QDateTime(formula.Created).isNull());
    QVERIFY(QDateTime(formula.Exported).isNull());
    QVERIFY(!bool(formula.Hidden));
    QVERIFY(formula.Data.value().isEmpty());

    // Lists are emptied, not left at the record's defaults.
    RawMaterial material;
    // A new material has 21 entries in Perfume, yet a missing key leaves none.
    propertiesFromJson(material.properties(), QJsonObject());
    QVERIFY(material.Perfume.value().isEmpty());
    QVERIFY(material.RemarkFla.value().isEmpty());
    QCOMPARE(int(material.DbId), 0);
}

void TestPropertiesJson::readRules_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected"); // the field read back, as text

    // One group per field type. A value of the wrong type or outside the accepted range becomes 0,
    // empty or null, with the exceptions noted at their rows.
    QTest::newRow("guid 3000000000") << "guid" << QJsonValue(3000000000.0) << "0";
    QTest::newRow("guid 2147483647") << "guid" << QJsonValue(2147483647.0) << "2147483647";
    // A negative number is taken as a signed 32-bit value and reinterpreted: 4294967296 - 5 =
    // 4294967291.
    QTest::newRow("guid -5 keeps its bit pattern") << "guid" << QJsonValue(-5) << "4294967291";
    // The field is 64 bits wide, but a number beyond the 32-bit range reads as 0.
    QTest::newRow("long long 5000000000") << "Id" << QJsonValue(5000000000.0) << "0";
    QTest::newRow("long long -2") << "Id" << QJsonValue(-2) << "-2";
    QTest::newRow("long long from text") << "Id" << QJsonValue("12") << "0";
    // Shorts wrap around instead of becoming 0: 70000 - 65536 = 4464.
    QTest::newRow("short 70000") << "DcCode" << QJsonValue(70000) << "4464";
    // A fraction is cut towards zero for a short, while the int field below turns 2.5 into 0.
    QTest::newRow("short 2.9") << "DcCode" << QJsonValue(2.9) << "2";
    QTest::newRow("short -2.9") << "DcCode" << QJsonValue(-2.9) << "-2";
    QTest::newRow("short 1e30") << "DcCode" << QJsonValue(1e30) << "0";
    QTest::newRow("int 2.5") << "DbId" << QJsonValue(2.5) << "0";
    // One above the largest int gives 0; the next row shows that the smallest int still fits.
    QTest::newRow("int 2147483648") << "DbId" << QJsonValue(2147483648.0) << "0";
    QTest::newRow("int -2147483648") << "DbId" << QJsonValue(-2147483648.0) << "-2147483648";
    QTest::newRow("char U+00E9") << "RIFM" << QJsonValue(QString(QChar(0xE9))) << "233";
    // The first character decides. Omega is outside Latin-1 and gives 0, and the A after it isn't
    // tried.
    QTest::newRow("char U+03A9") << "RIFM" << QJsonValue(QString(QChar(0x3A9)) + "A") << "0";
    QTest::newRow("char empty") << "RIFM" << QJsonValue(QString()) << "0";
    QTest::newRow("char number") << "RIFM" << QJsonValue(65) << "0";
    QTest::newRow("bool true") << "Hidden" << QJsonValue(true) << "1";
    // No conversion between types: 1 isn't true, and text such as "3.5" isn't a number.
    QTest::newRow("bool 1") << "Hidden" << QJsonValue(1) << "0";
    QTest::newRow("bool text") << "Hidden" << QJsonValue("true") << "0";
    QTest::newRow("double text") << "ArtPrice" << QJsonValue("3.5") << "0";
    QTest::newRow("text number") << "Name" << QJsonValue(5) << "";
    QTest::newRow("date") << "CreatedNow" << QJsonValue("2026-02-28 10:00:00")
                          << "2026-02-28T10:00:00";
    // February has no 30th day; the result is a null date and not one moved into March.
    QTest::newRow("date 2026-02-30") << "CreatedNow" << QJsonValue("2026-02-30 10:00:00") << "null";
    // A blank has to separate date and time, so the ISO form with T is refused.
    QTest::newRow("date with T") << "CreatedNow" << QJsonValue("2026-02-28T10:00:00") << "null";
    QTest::newRow("date hour 24") << "CreatedNow" << QJsonValue("2026-02-28 24:00:00") << "null";
    // Bad elements become 0 but keep their place, so the length stays 4. Here 2.5 gives 0,
    // although a single short field cuts 2.9 to 2.
    QTest::newRow("shorts") << "CHO" << QJsonValue(QJsonArray { 1, 70000, 2.5, "x" })
                            << "1,4464,0,0";
    QTest::newRow("texts") << "RemarkFla" << QJsonValue(QJsonArray { "a", 1, "b" }) << "a,,b";
}

void TestPropertiesJson::readRules()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);

    // Starts from the filled material, so an expected 0 for Id, DcCode or Hidden proves the field
    // was overwritten and not just skipped.
    RawMaterial m = rose();
    propertiesFromJson(m.properties(), materialWith(key, value));

    QString actual;
    // Turns the field under test into text so that one column serves all types. A new key in the
    // data needs a branch here, or actual stays empty.
    if (key == "guid")
        actual = QString::number(m.guid.value());
    else if (key == "Id")
        actual = QString::number(m.Id.value());
    else if (key == "DcCode")
        actual = QString::number(m.DcCode.value());
    else if (key == "DbId")
        actual = QString::number(m.DbId.value());
    else if (key == "RIFM")
        actual = QString::number(int(uchar(m.RIFM.value())));
    else if (key == "Hidden")
        actual = QString::number(int(m.Hidden.value()));
    else if (key == "ArtPrice")
        actual = QString::number(m.ArtPrice.value());
    else if (key == "Name")
        actual = m.Name;
    else if (key == "CreatedNow")
        actual = m.CreatedNow.value().isNull() ? QStringLiteral("null")
                                               : m.CreatedNow.value().toString(Qt::ISODate);
    else if (key == "CHO") {
        QStringList parts;
        for (short v : m.CHO.value())
            parts << QString::number(v);
        actual = parts.join(',');
    } else if (key == "RemarkFla")
        actual = QStringList(m.RemarkFla.value().toList()).join(',');
    QCOMPARE(actual, expected);
}

void TestPropertiesJson::writeRules()
{
    RawMaterial m;
    // Writing has no 32-bit limit: this value and the Id below go out in full, although reading
    // them would give 0.
    m.guid = 3000000000u;
    m.Id = 5000000000LL;
    m.RIFM = char(233);
    m.EEC = '\0';
    m.CreatedNow = QDateTime();
    const QJsonObject object = propertiesToJson(m.properties());
    QCOMPARE(object.value("guid").toDouble(), 3000000000.0);
    QCOMPARE(object.value("Id").toDouble(), 5000000000.0);
    QCOMPARE(object.value("RIFM").toString(), QString(QChar(0xE9)));
    // A zero char is written as a one-character string that holds it, not as an empty string.
    QCOMPARE(object.value("EEC").toString(), QString(QChar(0)));
    QCOMPARE(object.value("CreatedNow").toString(), QString());
    // toString() also returns an empty string for a missing or non-text value, so the type is
    // checked separately.
    QVERIFY(object.value("CreatedNow").isString());
    QCOMPARE(object.value("Perfume").toArray().size(), 21);
    // Classes at 0 get no key, so a new material writes an empty object.
    QVERIFY(object.value("Class").toObject().isEmpty());
}

void TestPropertiesJson::profileKeys()
{
    RawMaterial m;
    Odosets profile;
    profile['A'] = 2;
    profile['C'] = 0.5;
    m.Class = profile;
    const QJsonObject written = propertiesToJson(m.properties()).value("Class").toObject();
    QCOMPARE(written.keys(), (QStringList { "A", "C" }));

    RawMaterial back;
    propertiesFromJson(back.properties(), materialWith("Class", written));
    QCOMPARE(back.Class.value()['A'], 2.0);
    QCOMPARE(back.Class.value()['C'], 0.5);
    QVERIFY(back.Class.value()['B'] == 0.0);

    // Keys outside A-Z change nothing; a non-number reads as 0; other letters stay.
    RawMaterial target;
    Odosets start;
    start['B'] = 4;
    start['Z'] = 9;
    target.Class = start;
    // Each key tries one way to miss a letter: lower case, the neighbours of Z and A, no character
    // at all, and characters above ASCII. 0xC1 is 'A' with the top bit set, so masking it down to
    // seven bits would hit class A.
    QJsonObject odd { { "a", 1 },
                      { "[", 1 },
                      { "@", 1 },
                      { "", 1 },
                      { QString(QChar(0x100)), 1 },
                      { QString(QChar(0xC1)), 1 },
                      { "Zebra", "x" },
                      { "D", 3 } };
    QJsonObject object = propertiesToJson(target.properties());
    // Replaces the profile the object got from target, so B has no key when it is read.
    object.insert("Class", odd);
    propertiesFromJson(target.properties(), object);
    const Odosets result = target.Class;
    for (int i = 0; i < Odosets::count(); ++i) {
        // B keeps its 4 because an object without its key leaves it alone. D takes the 3. Z drops
        // from 9 to 0, since "Zebra" counts by its first letter and "x" is no number.
        const double expected = i == 'B' - 'A' ? 4.0 : i == 'D' - 'A' ? 3.0 : 0.0;
        QCOMPARE(result[i], expected);
    }
}

void TestPropertiesJson::linesWithoutParts()
{
    RawMaterial m = rose();
    // A line stores its material under M and its amount under Q; this one has no amount and reads
    // as 0.
    QJsonObject full { { "M", propertiesToJson(m.properties()) } };
    QJsonObject noMaterial { { "Q", 2.5 } };
    // The bare 7 isn't an object, yet it still makes a line, so the number and order of lines
    // match the array.
    QJsonObject object { { "Data", QJsonArray { full, noMaterial, 7 } } };
    Formula formula;
    propertiesFromJson(formula.properties(), object);
    const QList<MaterialPair> lines = formula.Data;
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).amount, 0.0);
    QCOMPARE(QString(lines.at(0).material.Name), QStringLiteral("Rose Absolute"));
    QCOMPARE(lines.at(1).amount, 2.5);
    // Without M the line gets an invalid material with Id 0 and no name, while its amount is still
    // read.
    QVERIFY(!lines.at(1).material.isValid());
    QCOMPARE(qint64(lines.at(1).material.Id), qint64(0));
    QVERIFY(QString(lines.at(1).material.Name).isEmpty());
    QVERIFY(!lines.at(2).material.isValid());
}

BRELVIK_TEST_MAIN(TestPropertiesJson)
#include "tst_propertiesjson.moc"
