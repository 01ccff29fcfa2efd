/*
 * Checks the tagged text form of a raw material record: toTaggedText writes a record as tags with
 * values, grouped in sections, and fromTaggedText reads such a text back onto a record. The first
 * flag of the writer chooses HTML, the second adds the Hidden section. Typically a test fills a
 * record, writes it, perhaps edits the text as a user would, reads it onto a record and compares
 * fields, which field and setField reach by name. Prices also depend on the shared Currency and
 * MeasureUnits objects, so init resets these before each test.
 */
#include "Currency.h"
#include "MaterialTaggedText.h"
#include "MeasureUnits.h"
#include "RawMaterial.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestMaterials.h"
#include "TestUnits.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Reads or writes a field of the record by name, as a variant; the field
// kinds the text form knows.
QVariant field(const RawMaterial &m, const QString &name)
{
    // The casts try the stored types one after another; a null pointer fails them all and so ends
    // in the invalid variant as well.
    AnyProperty *p = m.property(name);
    if (auto *f = dynamic_cast<Property<QString> *>(p))
        return f->value();
    if (auto *f = dynamic_cast<Property<double> *>(p))
        return f->value();
    if (auto *f = dynamic_cast<Property<int> *>(p))
        return f->value();
    if (auto *f = dynamic_cast<Property<short> *>(p))
        return int(f->value());
    // Through uchar, as char may be signed: code 0xe9 is to read as 233, not as -23.
    if (auto *f = dynamic_cast<Property<char> *>(p))
        return int(static_cast<uchar>(f->value()));
    return QVariant();
}

// The value is converted to the type of the field found. For an unknown field QFAIL records the
// failure and leaves this function only; the calling test goes on.
void setField(RawMaterial &m, const QString &name, const QVariant &value)
{
    AnyProperty *p = m.property(name);
    if (auto *f = dynamic_cast<Property<QString> *>(p))
        *f = value.toString();
    else if (auto *f = dynamic_cast<Property<double> *>(p))
        *f = value.toDouble();
    else if (auto *f = dynamic_cast<Property<int> *>(p))
        *f = value.toInt();
    else if (auto *f = dynamic_cast<Property<short> *>(p))
        *f = static_cast<short>(value.toInt());
    else if (auto *f = dynamic_cast<Property<char> *>(p))
        *f = static_cast<char>(value.toInt());
    else
        QFAIL(qPrintable("unknown field " + name));
}

// Every field that a tag carries, with the reader's empty value.
const QStringList textFields = {
    "StockRef6", "Synonyms", "Contains", "OccursIn", "OdourDescription", "T_N", "BriefDescription",
    "ClassFunction", "ClassSubClass", "CLass2", "Heat", "DisColour", "PerfumeUses", "BlendsWith",
    "FlavourUses", "TherapyUses", "TherapySafety", "TherapyActions", "TherapyNotes", "State",
    "MolFormula", "CasNo", "Tarif", "NaTid", "IFRA", "CoE", "FDA", "FEMA", "Safty", "Suppliers",
    "Refer", "GNotes", "PicNo", "RemarksFile", "UniqueRef", "Spare",
};
// Real, int and short fields together; filledMaterial numbers them from 1 in this order, so
// ArtPrice gets 1 and Impact 2.
const QStringList numberFields = {
    "ArtPrice", "Impact", "ClassHr", "ClassVap", "pHMin", "pHMax", "DoseFraMin", "DoseFraMax",
    "ClassFra", "DoseFlaMin", "DoseFlaMax", "ClassFla", "MW", "SG", "SGMax", "RI", "RIMax", "Rotat",
    "RotatMax", "FP", "FPMax", "MP", "MPMax", "BP", "BPMax", "SolWater", "SolEtOH", "SolPG",
    "SolFixOil", "SolDPG", "SolBB", "SolBA", "SolDEP", "RtPolar1", "RtPolar2", "RtPolar3",
    "RtPolar4", "RtNonPolar1", "RtNonPolar2", "RtNonPolar3", "RtNonPolar4", "Ms1", "Ms2", "Ms3",
    "Ms4", "Ms5", "SoluteRec", "SolutePercent", "DiluentRec", "DBaseUser", "DBaseExp1",
    "DBaseExp2", "DcCode", "KVPrice",
};
// The order counts: codelessCharsShowEmptyAndStay_data pairs these by index with its list of tags.
const QStringList charFields = { "ProductionOrder", "RIFM", "EEC", "FCC" };
// Fields that are written only with the Hidden section. They are in the lists above too, since a
// complete text carries them like the others.
const QStringList hiddenFields = {
    "PicNo", "RemarksFile", "UniqueRef", "SoluteRec", "SolutePercent", "DiluentRec",
    "DBaseUser", "DBaseExp1", "DBaseExp2", "DcCode", "KVPrice", "Spare",
};

// A record with a value in every tagged field.
RawMaterial filledMaterial()
{
    RawMaterial m = makeTestMaterial(4711, "Citronellol");
    int n = 1;
    for (const QString &name : textFields)
        setField(m, name, QStringLiteral("%1 value").arg(name));
    // None of the values is 0, which lets the tests on missing tags tell a cleared field from an
    // untouched one.
    for (const QString &name : numberFields)
        setField(m, name, n++);
    for (const QString &name : charFields)
        setField(m, name, int('A'));
    Odosets profile;
    profile['R'] = 3;
    profile['C'] = 1;
    m.Class = profile;
    // The reader sets entries 0 to 19 and leaves entry 20 alone, as scoresAndRemarks shows.
    QVector<short> scores(21, 4);
    QVector<QString> remarks(21, QStringLiteral("fine"));
    m.Perfume = scores;
    m.Flavour = scores;
    m.RemarkFra = remarks;
    m.RemarkFla = remarks;
    return m;
}

// Numbers compare as numbers, whatever width the field has.
void compareField(const RawMaterial &m, const QString &name, const QVariant &expected)
{
    // The type of the expected value decides: a double is compared with Qt's tolerance for
    // rounding, which allows for a value that went through decimal text; others are compared as
    // they are.
    const QVariant read = field(m, name);
    if (expected.type() == QVariant::Double)
        QCOMPARE(read.toDouble(), expected.toDouble());
    else
        QCOMPARE(read, expected);
}

int anchorCount(const QString &html, const QString &name)
{
    return html.count(QStringLiteral("<a name=\"%1\"></a>").arg(name));
}

} // namespace

class TestTaggedText : public QObject
{
    Q_OBJECT

    Currency *currency() const { return Singleton<Currency>::instance(); }
    // One object shared by the tests: writing and reading take the price conversion from it and
    // from the currency, so a test sets these instead of passing them along.
    MeasureUnits *units() const { return Singleton<MeasureUnits>::instance(); }

    void useRateAndKilograms(double rate)
    {
        QVERIFY(useGramsStoredKilogramsShown());
        currency()->setExchangeRate(rate);
    }

    void useDefaults()
    {
        units()->clear();
        // At rate 1.0 an amount is the same in the stored and the displayed currency.
        currency()->setExchangeRate(1.0);
    }

    static RawMaterial roundTrip(const RawMaterial &m)
    {
        // A fresh record with the same Id and name, so a value set in m can only arrive through
        // the text. The Hidden section is written too, or the hidden fields would be lost on the
        // way.
        RawMaterial back = makeTestMaterial(m.Id, m.Name);
        fromTaggedText(back, toTaggedText(m, false, true));
        return back;
    }

private slots:
    // Qt Test calls init before each test function and each data row, so the rate set by
    // pricesRoundTrip does not reach the tests after it.
    void init() { useDefaults(); }

    void separator()
    {
        QCOMPARE(sectionSeparator, QString(39, '=') + "\n");
        const QString text = toTaggedText(makeTestMaterial(1, "Linalool"), false, false);
        // The name stands in a frame of its own at the very start; the 1 after the first tag is
        // the Id given above.
        QVERIFY(text.startsWith(sectionSeparator + "Linalool\n" + sectionSeparator + "<Stock-Reference=>1\n"));
    }

    void lineLayouts_data()
    {
        // Each piece must match to the character, blanks included, and is looked for in the text
        // of the one record that lineLayouts fills.
        QTest::addColumn<QString>("line");
        QTest::newRow("pH") << "<Minimum-pH=>5.5  <to-Maximum-pH=>7\n";
        // Two decimals are written, but a whole number has none: 0.1 becomes 0.10 while 5 stays 5.
        QTest::newRow("perfume use levels") << "<perfume-use-levels-%=> 0.10 <to-%=> 5 <typical-%=> 1.25\n";
        QTest::newRow("flavour use levels") << "<Flavour-use-levels-ppm=> 2 <to-ppm=> 20 <typical-ppm=> 10\n";
        QTest::newRow("range") << "<SG=>0.85 <to-Maximum-SG=> 0.8725\n";
        // Small values turn to exponent form: 0.000015 becomes 1.5e-05.
        QTest::newRow("polar") << "<GC-Polar-p1=> 1250.5 <p2=> 0 <p3=> 0 <p4=> 1.5e-05\n";
        QTest::newRow("mass peaks") << "<MS-Peaks-ms1=> 69 <ms2=> 41 <ms3=> 0 <ms4=> 0 <ms5=> -1\n";
        QTest::newRow("score") << "<Shampoo-score=> 6 - good \n";
        // No score and no remark still give a line: 0, the dash, and the blanks before and after
        // an empty remark.
        QTest::newRow("flavour score") << "<Tobacco-score=> 0 -  \n";
        // Amounts go out as stored and only for letters that have one; they become percentages on
        // reading.
        QTest::newRow("profile") << "<Odoset>A=10 R=2.5 \n";
        QTest::newRow("char") << "<RIFM=>Y\n";
        QTest::newRow("section") << sectionSeparator + "GC/MS Data\n" + sectionSeparator + "<GC-Polar-p1=>";
        // Found only because lineLayouts asks for the Hidden section. Two whole lines in one piece
        // also pin their order.
        QTest::newRow("hidden KV price") << "<KVPrice=>12.50\n<Spare-String=>\n";
    }

    void lineLayouts()
    {
        QFETCH(QString, line);
        RawMaterial m = makeTestMaterial(3, "Linalool");
        m.pHMin = 5.5;
        m.pHMax = 7;
        m.DoseFraMin = 0.1;
        m.DoseFraMax = 5;
        m.ClassFra = 1.25;
        m.DoseFlaMin = 2;
        m.DoseFlaMax = 20;
        m.ClassFla = 10;
        m.SG = 0.85;
        m.SGMax = 0.8725;
        m.RtPolar1 = 1250.5;
        m.RtPolar4 = 0.000015;
        m.Ms1 = 69;
        m.Ms2 = 41;
        m.Ms5 = -1;
        QVector<short> scores(21, 0);
        QVector<QString> remarks(21);
        // Entry 7 is the one behind the Shampoo line; the others keep 0 and an empty remark.
        scores[7] = 6;
        remarks[7] = "good";
        m.Perfume = scores;
        m.RemarkFra = remarks;
        Odosets profile;
        profile['A'] = 10;
        profile['R'] = 2.5;
        m.Class = profile;
        m.RIFM = 'Y';
        m.KVPrice = 12.5;
        QVERIFY2(toTaggedText(m, false, true).contains(line), qPrintable(line));
    }

    void fieldRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("stored");
        // Differs from the stored value where the text form does not keep it exactly, by trimming,
        // joining lines or rounding.
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("text") << "Synonyms" << QVariant("Rhodinol; (-)-citronellol") << QVariant("Rhodinol; (-)-citronellol");
        QTest::newRow("text with a blank in its tag") << "CasNo" << QVariant("106-22-9") << QVariant("106-22-9");
        QTest::newRow("text, tag read in other case") << "State" << QVariant("Liquid") << QVariant("Liquid");
        QTest::newRow("molecular formula") << "MolFormula" << QVariant("C10H20O") << QVariant("C10H20O");
        QTest::newRow("text trimmed") << "Heat" << QVariant("  stable  ") << QVariant("stable");
        QTest::newRow("hidden text") << "UniqueRef" << QVariant("U-77") << QVariant("U-77");
        // A value takes one line of the text, so a line break becomes one blank; in the next row
        // the pair \r\n counts as a single break.
        QTest::newRow("two-line note") << "GNotes" << QVariant("first line\nsecond line") << QVariant("first line second line");
        QTest::newRow("note with Windows line ends") << "Refer" << QVariant("a\r\nb") << QVariant("a b");
        QTest::newRow("char") << "ProductionOrder" << QVariant(int('B')) << QVariant(int('B'));
        // Code 0 is written as nothing and must still read as 0 on a fresh record, not as a blank.
        QTest::newRow("char of code 0") << "RIFM" << QVariant(0) << QVariant(0);
        QTest::newRow("char of 8-bit code") << "EEC" << QVariant(0xe9) << QVariant(0xe9);
        QTest::newRow("g6 small") << "ClassVap" << QVariant(0.0000153456) << QVariant(1.53456e-05);
        // Six significant digits: 1234567 goes out as 1.23457e+06 and comes back as 1234570.
        QTest::newRow("g6 large") << "SolWater" << QVariant(1234567.0) << QVariant(1234570.0);
        QTest::newRow("g6 same line") << "pHMax" << QVariant(6.5) << QVariant(6.5);
        QTest::newRow("g6 fourth value") << "RtNonPolar4" << QVariant(1432.25) << QVariant(1432.25);
        // Rounded to two decimals on writing: 123.456 gives 123.46. The d4 rows below work alike
        // with four, 154.25216 giving 154.2522.
        QTest::newRow("d2") << "Impact" << QVariant(123.456) << QVariant(123.46);
        QTest::newRow("d2 same line") << "DoseFlaMax" << QVariant(5.0) << QVariant(5.0);
        QTest::newRow("d2 typical") << "ClassFra" << QVariant(0.126) << QVariant(0.13);
        QTest::newRow("d4") << "MW" << QVariant(154.25216) << QVariant(154.2522);
        QTest::newRow("d4 maximum") << "BPMax" << QVariant(-12.5) << QVariant(-12.5);
        QTest::newRow("int16") << "Ms3" << QVariant(1234) << QVariant(1234);
        QTest::newRow("int16 negative") << "DcCode" << QVariant(-7) << QVariant(-7);
        QTest::newRow("int32") << "SoluteRec" << QVariant(123456) << QVariant(123456);
        QTest::newRow("hidden real") << "SolutePercent" << QVariant(12.5) << QVariant(12.5);
    }

    void fieldRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        RawMaterial m = makeTestMaterial(3, "Citronellol");
        setField(m, name, stored);
        const RawMaterial back = roundTrip(m);
        compareField(back, name, expected);
    }

    // A record without a code (0 or a blank) shows an empty field, and the
    // text read back onto it, as the service area saves an edit, leaves the
    // record as it was; a field emptied by hand reads as a blank.
    void codelessCharsShowEmptyAndStay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("emptied");
        QTest::addColumn<int>("expected");
        const QStringList tags = { "<Production-Order=>", "<RIFM=>", "<EEC=>", "<FCC=>" };
        for (int i = 0; i < charFields.size(); ++i) {
            const QString &name = charFields.at(i);
            QTest::newRow(qPrintable(name + ", code 0")) << name << tags.at(i) << 0 << false << 0;
            QTest::newRow(qPrintable(name + ", blank")) << name << tags.at(i) << int(' ') << false << int(' ');
            QTest::newRow(qPrintable(name + ", emptied")) << name << tags.at(i) << int('Z') << true << int(' ');
        }
    }

    void codelessCharsShowEmptyAndStay()
    {
        QFETCH(QString, name);
        QFETCH(QString, tag);
        QFETCH(int, stored);
        QFETCH(bool, emptied);
        QFETCH(int, expected);
        RawMaterial m = filledMaterial();
        setField(m, name, stored);
        QString text = toTaggedText(m, false, true);
        // A code of 0 must not get into the text as a null character, neither in the plain form
        // nor in HTML.
        QVERIFY(!text.contains(QChar(0)));
        QVERIFY(!toTaggedText(m, true, false).contains(QChar(0)));
        // The line end in the search text ties the match to a field that holds just Z.
        if (emptied)
            text.replace(tag + "Z\n", tag + "\n");
        if (stored == 0 || emptied)
            QVERIFY(text.contains(tag + "\n"));
        // Read onto the same record, because the old code matters: an empty field leaves 0 as it
        // is but replaces Z by a blank.
        fromTaggedText(m, text);
        QCOMPARE(field(m, name).toInt(), expected);
        // A tag that is not found empties its field, so this value shows that the rest of the text
        // was still read.
        QCOMPARE(m.Suppliers.value(), QString("Suppliers value"));
    }

    void profileBecomesPercent()
    {
        RawMaterial m = makeTestMaterial(3, "Rose oxide");
        Odosets profile;
        profile['A'] = 30;
        profile['C'] = 10;
        m.Class = profile;
        // The parts are 30 and 10 of 40, so reading gives 75 and 25.
        const Odosets back = roundTrip(m).Class;
        QCOMPARE(back['A'], 75.0);
        QCOMPARE(back['C'], 25.0);
        QCOMPARE(back.total(), 100.0);
    }

    // An edited profile reads as percentages; written out and read again it
    // stays what the first read made of it.
    void editedProfileRoundTrip_data()
    {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("read");
        // The 99 without a letter and the R without an amount give no entry of their own; the
        // result is in whole percent with the sum 100.
        QTest::newRow("sums past 100") << "D=988 U=4 99 R=" << "D=99 U=1 ";
        // Each third rounds to 33, which makes 99; the missing one goes to A.
        QTest::newRow("thirds") << "A=1 B=1 C=1" << "A=34 B=33 C=33 ";
        // Rounded one by one these would be 50, 17, 17 and 17, or 101, so one of them has to be
        // 16.
        QTest::newRow("a half and sixths") << "A=50.4 B=16.53 C=16.53 D=16.53" << "A=50 B=16 C=17 D=17 ";
    }

    void editedProfileRoundTrip()
    {
        QFETCH(QString, edited);
        QFETCH(QString, read);
        RawMaterial m = makeTestMaterial(3, "Geranium");
        Odosets profile;
        profile['R'] = 100;
        m.Class = profile;
        QString text = toTaggedText(m, false, true);
        QVERIFY(text.contains("<Odoset>R=100 "));
        text.replace("<Odoset>R=100 ", "<Odoset>" + edited);
        fromTaggedText(m, text);
        QCOMPARE(m.Class.value().toString(), read);
        // Whole percentages with the sum 100 must not be rounded anew, or a profile would drift a
        // little with each save.
        for (int pass = 0; pass < 3; ++pass) {
            fromTaggedText(m, toTaggedText(m, false, true));
            QCOMPARE(m.Class.value().toString(), read);
        }
    }

    void pricesRoundTrip_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("priceLine");
        // 0.05 per gram * 1000 * 1.2 = 60.00 per kilogram; in the next row 12.3 * 1.2 = 14.76.
        QTest::newRow("five cents a gram") << 0.05 << "<Price=> $60.00 / kg";
        QTest::newRow("four decimals") << 0.0123 << "<Price=> $14.76 / kg";
        // A price of 0 is written without a number and has to be read as 0 again.
        QTest::newRow("zero") << 0.0 << "<Price=> $ / kg";
    }

    // Rate 1.2, grams stored and kilograms shown: both prices are written per
    // kilogram in the displayed currency and read back per gram in the stored one.
    void pricesRoundTrip()
    {
        QFETCH(double, price);
        QFETCH(QString, priceLine);
        // Set before writing and kept for reading: both directions need the same rate and unit, or
        // the conversions would not cancel out.
        useRateAndKilograms(1.2);
        RawMaterial m = makeTestMaterial(3, "Geraniol");
        m.ArtPrice = price;
        m.KVPrice = price * 2;
        const QString text = toTaggedText(m, false, true);
        QVERIFY2(text.contains(priceLine + "\n"), qPrintable(text.left(300)));
        RawMaterial back = makeTestMaterial(3, "Geraniol");
        // Neither price may stay at 99, not even when the text holds no number for it.
        back.ArtPrice = 99.0;
        back.KVPrice = 99.0;
        fromTaggedText(back, text);
        QCOMPARE(back.ArtPrice.value(), price);
        QCOMPARE(back.KVPrice.value(), price * 2);
    }

    void scoresAndRemarks()
    {
        RawMaterial m = makeTestMaterial(3, "Vetiver");
        QVector<short> perfume(21, 0);
        QVector<QString> remarks(21);
        perfume[0] = 7;
        remarks[0] = "long-lasting";
        // Entry 5 has a remark of blanks only, entry 19 one with the separator " - " inside, and
        // entry 20 lies past the last application.
        perfume[5] = 3;
        remarks[5] = "  ";
        perfume[19] = 9;
        remarks[19] = "smoky - dry";
        perfume[20] = 5;
        remarks[20] = "beyond the applications";
        m.Perfume = perfume;
        m.RemarkFra = remarks;
        QVector<short> flavour(21, 0);
        QVector<QString> flavourRemarks(21);
        flavour[13] = 2;
        flavourRemarks[13] = "harsh";
        m.Flavour = flavour;
        m.RemarkFla = flavourRemarks;

        const QString text = toTaggedText(m, false, false);
        QVERIFY(text.contains("<Alcoholic-score=> 7 - long-lasting \n"));

        RawMaterial back = makeTestMaterial(3, "Vetiver");
        // Old values in all entries, so that overwriting and leaving alone can be told apart.
        QVector<short> old(21, 1);
        old[20] = 8;
        back.Perfume = old;
        back.RemarkFra = QVector<QString>(21, "old");
        fromTaggedText(back, text);
        const QVector<short> scores = back.Perfume;
        const QVector<QString> read = back.RemarkFra;
        QCOMPARE(scores.size(), 21);
        QCOMPARE(scores[0], short(7));
        QCOMPARE(read[0], QString("long-lasting"));
        QCOMPARE(scores[5], short(3));
        // An empty or blank remark reads as 15 blanks, not as an empty string.
        QCOMPARE(read[5], QString(15, ' '));
        QCOMPARE(scores[19], short(9));
        // Only the first dash parts score and remark.
        QCOMPARE(read[19], QString("smoky - dry"));
        QCOMPARE(read[1], QString(15, ' '));
        // The entry past the applications is left as it was.
        QCOMPARE(scores[20], short(8));
        QCOMPARE(read[20], QString("old"));
        QCOMPARE(back.Flavour.value()[13], short(2));
        QCOMPARE(back.RemarkFla.value()[13], QString("harsh"));

        // An edit and another save keep the remark.
        const RawMaterial again = roundTrip(back);
        // The blank written after a remark must not be added to it at each save.
        QCOMPARE(again.RemarkFra.value()[0], QString("long-lasting"));
    }

    void editedText_data()
    {
        // This piece of the written text is replaced by the next column; the named field should
        // then hold the expected value.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        // A short ends at 32767. A number out of range reads as 0, not as the wrapped value
        // -25536.
        QTest::newRow("int16 out of range") << "<ms2=> 5" << "<ms2=> 40000" << "Ms2" << QVariant(0);
        QTest::newRow("hidden int16 out of range") << "<User-Database=>5" << "<User-Database=>70000" << "DBaseUser" << QVariant(0);
        QTest::newRow("int32 not a number") << "<Diluent-Rec=>6" << "<Diluent-Rec=>six" << "DiluentRec" << QVariant(0);
        QTest::newRow("real not a number") << "<MW=>4" << "<MW=>heavy" << "MW" << QVariant(0.0);
        // Both spellings of the tag are read, with a blank and with a hyphen.
        QTest::newRow("hyphenated CAS tag") << "<CAS No.=>" << "<CAS-No.=>" << "CasNo" << QVariant("106-22-9");
        QTest::newRow("tag in other case") << "<Odour=>" << "<ODOUR=>" << "OdourDescription" << QVariant("rosy");
        // A value ends at the first opening angle bracket, where the next tag could begin, and the
        // blank before it is trimmed.
        QTest::newRow("value cut at <") << "<Contains=>" << "<Contains=>geraniol <nerol" << "Contains" << QVariant("geraniol");
        // Three equals signs end a value as well, since a separator is made of them.
        QTest::newRow("value cut at ===") << "<Safety=>" << "<Safety=>ok === rest" << "Safty" << QVariant("ok");
        QTest::newRow("empty char") << "<FCC=>A" << "<FCC=>" << "FCC" << QVariant(int(' '));
        // The euro sign does not fit in 8 bits and reads as 0, not as its low byte 0xac.
        QTest::newRow("char above 8 bits") << "<FCC=>A" << QString("<FCC=>") + QChar(0x20ac) << "FCC" << QVariant(0);
    }

    void editedText()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        RawMaterial m = makeTestMaterial(3, "Geranium");
        // These values make the lines that the data rows search for; the check before the
        // replacement catches a row whose piece is not in the text, which would otherwise change
        // nothing.
        m.Ms2 = 5;
        m.DBaseUser = 5;
        m.DiluentRec = 6;
        m.MW = 4;
        m.CasNo = "106-22-9";
        m.OdourDescription = "rosy";
        m.FCC = 'A';
        QString text = toTaggedText(m, false, true);
        QVERIFY2(text.contains(from), qPrintable(from));
        text.replace(from, to);
        // Read onto the record the text was made from, as the service area
        // saves an edit.
        RawMaterial back = makeTestMaterial(3, "Geranium");
        // Carried over because reading an empty code field depends on the code the record had.
        back.FCC = 'A';
        fromTaggedText(back, text);
        compareField(back, name, expected);
    }

    void withoutSynonymsTag()
    {
        RawMaterial m = makeTestMaterial(3, "Nerol");
        m.Synonyms = "neryl alcohol";
        QString text = toTaggedText(m, false, false);
        text.remove("<Synonyms=>neryl alcohol\n");
        RawMaterial back = makeTestMaterial(3, "Nerol");
        // Must not survive: a missing tag empties the field instead of leaving it alone.
        back.Synonyms = "old synonyms";
        fromTaggedText(back, text);
        QCOMPARE(back.Synonyms.value(), QString());
    }

    void withoutHiddenSection()
    {
        // Two records built separately with the same values. The hidden fields start filled, so
        // finding them empty shows that a text without the section clears them.
        const RawMaterial m = filledMaterial();
        RawMaterial back = filledMaterial();
        fromTaggedText(back, toTaggedText(m, false, false));
        for (const QString &name : hiddenFields) {
            const QVariant read = field(back, name);
            if (read.type() == QVariant::String)
                QVERIFY2(read.toString().isEmpty(), qPrintable(name));
            else
                QVERIFY2(read.toDouble() == 0.0, qPrintable(name));
        }
        // The other fields came back.
        QCOMPARE(back.Suppliers.value(), QString("Suppliers value"));
        // Taken as short, since QCOMPARE wants both sides of one type.
        QCOMPARE(back.Ms5.value(), field(m, "Ms5").value<short>());
    }

    void emptyText()
    {
        RawMaterial m = filledMaterial();
        // One second earlier leaves some room in the clock comparison; the date of 2001 below is
        // far enough back to show that reading set the time anew.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        m.CreatedNow = QDateTime(QDate(2001, 2, 3), QTime(4, 5));
        fromTaggedText(m, QString());
        for (const QString &name : textFields)
            QVERIFY2(field(m, name).toString().isEmpty(), qPrintable(name));
        for (const QString &name : numberFields)
            QVERIFY2(field(m, name).toDouble() == 0.0, qPrintable(name));
        // These fields held A, so they go to a blank and not to 0.
        for (const QString &name : charFields)
            QCOMPARE(field(m, name).toInt(), int(' '));
        QVERIFY(m.Class.value().isNull());
        QCOMPARE(m.Perfume.value()[0], short(0));
        QCOMPARE(m.RemarkFla.value()[13], QString(15, ' '));
        QVERIFY(m.CreatedNow.value() >= before);
        // Fields without a tag stay.
        QCOMPARE(m.Name.value(), QString("Citronellol"));
        QCOMPARE(m.Id.value(), qint64(4711));
    }

    void readsThroughSharedCopies()
    {
        RawMaterial m = makeTestMaterial(3, "Eugenol");
        // Copying a record shares its fields, so a change through one is seen in the other. A copy
        // is no backup; a test that needs two independent records has to build both.
        RawMaterial copy = m;
        RawMaterial source = makeTestMaterial(3, "Eugenol");
        source.Contains = "clove";
        fromTaggedText(m, toTaggedText(source, false, false));
        QCOMPARE(copy.Contains.value(), QString("clove"));
    }

    void htmlAnchors()
    {
        // A material named like a section keeps the anchor in its section.
        for (const QString &name : { QString("Benzoin"), QString("Odour") }) {
            RawMaterial m = filledMaterial();
            m.Name = name;
            const QString text = toTaggedText(m, true, true);
            static const QRegularExpression anchor("<a name=\"[^\"]*\"></a>");
            // Ten in all, and one of each name below, leaves no room for an extra anchor.
            QCOMPARE(text.count(anchor), 10);
            for (const char *a : { "Top", "Synonyms", "Odour", "Physical", "Perfumery", "Flavour",
                                      "Safe", "Stability", "Regulatory", "Notes" })
                QCOMPARE(anchorCount(text, a), 1);
            const QString rule = QString(39, '=') + "<br>";
            // The anchor stands before the upper separator, and its name need not be that of the
            // heading: Physical leads to Classification, Safe to Aromatherapy Use.
            QVERIFY(text.contains("<a name=\"Physical\"></a><br>" + rule + "Classification<br>"));
            QVERIFY(text.contains("<a name=\"Odour\"></a><br>" + rule + "Odour<br>"));
            QVERIFY(text.contains("<a name=\"Safe\"></a><br>" + rule + "Aromatherapy Use<br>"));
            // The material's own name is framed like a heading, so one called Odour must not draw
            // the anchor to the title block.
            QVERIFY(!text.contains("<a name=\"Top\"></a><br><a name=\"Odour\">"));
            QVERIFY(!text.contains('\n'));
            QVERIFY(text.startsWith("<html><head><meta content=\"Brelvik\" name=\"GENERATOR\"><br><title>"));
            QVERIFY(text.endsWith("</body></html><br>"));
        }
    }

    void htmlEscapesName()
    {
        RawMaterial m = makeTestMaterial(3, "A<B & C>");
        m.Synonyms = "<i>x</i>";
        const QString text = toTaggedText(m, true, false);
        // The title escapes the ampersand too, the body only the angle brackets.
        QVERIFY(text.contains("<title>The Brelvik - A&lt;B &amp; C&gt;</title>"));
        QVERIFY(text.contains("<br>A&lt;B & C&gt;<br>"));
        // The brackets of the tags are escaped as well, or a browser would take them for markup
        // and not show them.
        QVERIFY(text.contains("&lt;Synonyms=&gt;&lt;i&gt;x&lt;/i&gt;<br>"));
        QVERIFY(!text.contains("A<B"));
        QVERIFY(!text.contains("<i>"));
    }

    void plainIsNotEscaped()
    {
        RawMaterial m = makeTestMaterial(3, "A & B");
        m.OdourDescription = "sweet & <warm>";
        const QString text = toTaggedText(m, false, false);
        // Plain text keeps brackets inside a value as they are, since nothing takes them for
        // markup there.
        QVERIFY(text.contains("<Odour=>sweet & <warm>\n"));
        QVERIFY(!text.contains("Hidden"));
        QVERIFY(toTaggedText(m, false, true).contains(sectionSeparator + "Hidden\n" + sectionSeparator));
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here.
BRELVIK_TEST_MAIN(TestTaggedText)
#include "tst_taggedtext.moc"
