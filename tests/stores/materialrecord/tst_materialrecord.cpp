/*
 * Checks encodeRecord and decodeRecord, which turn a RawMaterial into a record of
 * MaterialRecord::Size bytes and back. Input comes in two ways: fullyFilled builds a material that
 * encoded writes out, and handMade places raw bytes at fixed offsets, for older forms of the
 * record and odd contents. The round trip shows that both directions agree, layout pins the
 * offsets, and the other tests vary single aspects such as prices, names, Ids, class codes and
 * texts too long for their place. The offsets used here repeat those of the record format and must
 * change with it.
 */
#include "MaterialRecord.h"
#include "RawMaterial.h"
#include "RecordUtils.h"
#include "TestEnvironment.h"

#include <QtTest>

namespace {

QByteArray encoded(const RawMaterial &m)
{
    // The 'X' filling shows up bytes that encodeRecord leaves unwritten, as in the places where
    // layout expects zeros. The buffer must have the full size, since only a bare pointer is
    // passed on.
    QByteArray bytes(MaterialRecord::Size, 'X');
    encodeRecord(bytes.data(), m);
    return bytes;
}

// A material with every stored field set to a value the record keeps exactly.
RawMaterial fullyFilled()
{
    RawMaterial m;
    m.Hidden = true;
    // A u followed by a combining diaeresis, bytes cc 88. QString compares code units, so the name
    // only comes back equal if the two are not composed into one character.
    m.Name = QString::fromUtf8("Rose Absolute Tu\xcc\x88rk");
    m.PicNo = "1234";
    m.Id = 4321;
    m.RemarksFile = "REM1";
    m.UniqueRef = "U-77";
    m.SoluteRec = 12;
    m.SolutePercent = 2.5;
    m.DiluentRec = -3;
    m.DBaseUser = 1;
    m.DBaseExp1 = -2;
    m.DBaseExp2 = 300;
    m.ArtPrice = 123.4567;
    m.DcCode = 9;
    m.StockRef6 = "0RS00112*";
    m.ProductionOrder = 'P';
    Odosets profile;
    for (int i = 0; i < 26; ++i)
        profile[i] = i * 3 - 20;
    m.Class = profile;
    m.CLass2 = "RF";
    m.ClassSubClass = "Rose, honeyed";
    m.BriefDescription = "Deep rose";
    m.ClassFunction = "Heart";
    m.ClassVap = 0.125;
    m.Synonyms = "Rosa centifolia";
    m.Contains = "phenylethyl alcohol";
    m.Suppliers = "Acme Aromatics";
    m.OdourDescription = "rich, honeyed";
    m.PerfumeUses = "fine fragrance";
    m.FlavourUses = "none";
    m.OccursIn = "rose petals";
    m.BlendsWith = "sandalwood";
    m.Impact = 75;
    m.ClassHr = 400;
    m.TherapyUses = "calming";
    m.TherapySafety = "sensitiser";
    m.TherapyActions = "sedative";
    m.TherapyNotes = "dilute";
    QVector<short> perfume(21), flavour(21);
    QVector<QString> remarkFra(21), remarkFla(21);
    // The two score lists add up to 9 at each index and so never hold the same value there, which
    // makes a mix-up visible. Every second flavour remark, from index 0, is empty.
    for (int i = 0; i < 21; ++i) {
        perfume[i] = short(i % 10);
        flavour[i] = short(9 - i % 10);
        remarkFra[i] = QStringLiteral("fra %1").arg(i);
        remarkFla[i] = i % 2 ? QStringLiteral("fla %1").arg(i) : QString();
    }
    m.Perfume = perfume;
    m.Flavour = flavour;
    m.RemarkFra = remarkFra;
    m.RemarkFla = remarkFla;
    m.T_N = "H";
    m.Hour = 1.75;
    m.Heat = "stable";
    m.DisColour = "slight";
    m.pHMin = 3;
    m.pHMax = 9.5;
    m.DoseFlaMax = 10;
    m.DoseFlaMin = 0.5;
    m.ClassFla = 2;
    m.ClassFra = 4;
    m.DoseFraMax = 8;
    m.DoseFraMin = 0.25;
    m.State = "liquid";
    m.CHO = QVector<short>{1, 2, 3, 4, 5, 6};
    m.MolFormula = "C8H10O";
    // Each field gets its own value, from 100.5 for MW to 129.5 for LimitFra, so swapped fields
    // are noticed. Halves of this size are exact in a 32-bit float, the type layout reads for MW.
    int k = 0;
    for (Property<double> RawMaterial::*f :
         {&RawMaterial::MW, &RawMaterial::SG, &RawMaterial::SGMax, &RawMaterial::RI,
          &RawMaterial::RIMax, &RawMaterial::Rotat, &RawMaterial::RotatMax, &RawMaterial::FP,
          &RawMaterial::FPMax, &RawMaterial::MP, &RawMaterial::MPMax, &RawMaterial::BP,
          &RawMaterial::BPMax, &RawMaterial::SolWater, &RawMaterial::SolEtOH, &RawMaterial::SolPG,
          &RawMaterial::SolFixOil, &RawMaterial::SolDPG, &RawMaterial::SolBB, &RawMaterial::SolBA,
          &RawMaterial::SolDEP, &RawMaterial::RtPolar1, &RawMaterial::RtPolar2,
          &RawMaterial::RtPolar3, &RawMaterial::RtPolar4, &RawMaterial::RtNonPolar1,
          &RawMaterial::RtNonPolar2, &RawMaterial::RtNonPolar3, &RawMaterial::RtNonPolar4,
          &RawMaterial::LimitFra})
        m.*f = 100.5 + k++;
    m.CasNo = "60-12-8";
    m.Tarif = "3301";
    m.NaTid = "1 natural";
    m.IFRA = "R";
    m.RIFM = 'Y';
    m.CoE = "2";
    m.EEC = 'E';
    m.FDA = "172.515";
    m.FEMA = "2858";
    m.FCC = 'F';
    m.SafetyFlagEx1 = '1';
    m.SafetyFlagEx2 = '2';
    m.SafetyFlagEx3 = '3';
    m.Safty = "Avoid eyes";
    m.Ms1 = 91;
    m.Ms2 = 122;
    m.Ms3 = 65;
    m.Ms4 = 92;
    m.Ms5 = 39;
    m.Refer = "Own notes";
    m.GNotes = "General notes";
    m.CreatedNow = QDateTime(QDate(2024, 5, 17), QTime(13, 45, 30));
    m.KVPrice = 99.9999;
    m.Spare = "sp";
    return m;
}

// A record holding only a name, a stock reference and the given memo blocks.
QByteArray handMade(const QByteArray &name, const QString &block1, const QString &block2,
                    const QString &block3)
{
    QByteArray r(MaterialRecord::Size, '\0');
    // Copied raw, so that tests can put control bytes and NULs into the name. The field holds 50
    // bytes; more would run on into the stock reference at 116.
    std::memcpy(r.data() + 66, name.constData(), size_t(qMin(50, name.size())));
    writeFixedText(QStringLiteral("17"), r.data() + 0, 6);
    writeFixedText(QStringLiteral("0RS00112"), r.data() + 116, 20);
    // The memo blocks have 1050 bytes each: the second starts right after the first (301 + 1050 =
    // 1351), the third 8 bytes after the second ends at 2401.
    writeFixedText(block1, r.data() + 301, 1050);
    writeFixedText(block2, r.data() + 1351, 1050);
    writeFixedText(block3, r.data() + 2409, 1050);
    return r;
}

} // namespace

class TestMaterialRecord : public QObject
{
    Q_OBJECT

private slots:
    void fullyFilledRoundTripsByteForByte()
    {
        const RawMaterial m = fullyFilled();
        const QByteArray first = encoded(m);
        const RawMaterial back = decodeRecord(first.constData(), 7);
        QVERIFY(back.isValid());
        const QByteArray second = encoded(back);
        // Encoding the decoded material must give the same bytes, although some texts come back
        // with blanks added. The message names the first differing offset, which points to the
        // field.
        for (int i = 0; i < MaterialRecord::Size; ++i) {
            if (second.at(i) != first.at(i))
                QFAIL(qPrintable(QStringLiteral("byte %1 differs").arg(i)));
        }

        QCOMPARE(back.Hidden.value(), true);
        QCOMPARE(back.Name.value(), m.Name.value());
        QCOMPARE(back.Id.value(), 4321LL);
        QCOMPARE(back.Position.value(), 7LL);
        QCOMPARE(back.DbId.value(), 4321);
        QCOMPARE(back.Private.value(), false);
        QCOMPARE(back.StockRef6.value(), QStringLiteral("0RS00112*"));
        QCOMPARE(back.ArtPrice.value(), 123.4567);
        QCOMPARE(back.KVPrice.value(), 99.9999);
        QCOMPARE(back.SolutePercent.value(), 2.5);
        QCOMPARE(back.DiluentRec.value(), -3);
        QCOMPARE(back.DBaseExp2.value(), short(300));
        QCOMPARE(back.ProductionOrder.value(), 'P');
        QCOMPARE(back.SafetyFlagEx3.value(), '3');
        QCOMPARE(back.MW.value(), 100.5);
        QCOMPARE(back.SolDEP.value(), 120.5);
        QCOMPARE(back.RtNonPolar4.value(), 128.5);
        QCOMPARE(back.LimitFra.value(), 129.5);
        QCOMPARE(back.Ms5.value(), short(39));
        QCOMPARE(back.Class.value()[0], -20.0);
        QCOMPARE(back.Class.value()[25], 55.0);
        QCOMPARE(back.Perfume.value(), m.Perfume.value());
        QCOMPARE(back.Flavour.value(), m.Flavour.value());
        QCOMPARE(back.RemarkFra.value(), m.RemarkFra.value());
        QCOMPARE(back.RemarkFla.value(), m.RemarkFla.value());
        QCOMPARE(back.CHO.value(), m.CHO.value());
        QCOMPARE(back.CreatedNow.value(), m.CreatedNow.value());
        QCOMPARE(back.CLass2.value(), QStringLiteral("RF"));
        // fullyFilled doesn't set this text, so it is made while decoding, as is the guid in the
        // next check.
        QVERIFY(!back.odoset_description.value().isEmpty());
        QCOMPARE(back.guid.value(), RawMaterial(m).calculateGuid());
        // Section texts; the joined ones keep the blank that joins them.
        QCOMPARE(back.Synonyms.value(), m.Synonyms.value());
        QCOMPARE(back.Contains.value(), m.Contains.value());
        QCOMPARE(back.OdourDescription.value(), m.OdourDescription.value());
        // Suppliers is put together from two tags with a blank between them. Here the second gives
        // nothing, and the blank stays at the end.
        QCOMPARE(back.Suppliers.value(), m.Suppliers.value() + " ");
        QCOMPARE(back.PerfumeUses.value(), m.PerfumeUses.value() + " ");
        QCOMPARE(back.BlendsWith.value(), m.BlendsWith.value() + " ");
        // Three tags feed this text, so two blanks are left over.
        QCOMPARE(back.TherapyUses.value(), m.TherapyUses.value() + "  ");
        QCOMPARE(back.TherapySafety.value(), m.TherapySafety.value());
        QCOMPARE(back.TherapyActions.value(), m.TherapyActions.value() + " ");
        QCOMPARE(back.TherapyNotes.value(), m.TherapyNotes.value());
        QCOMPARE(back.Safty.value(), m.Safty.value() + " ");
        QCOMPARE(back.Refer.value(), m.Refer.value() + " ");
    }

    // Reads the bytes at absolute offsets, because a round trip can't notice an offset that is
    // wrong in the same way in both directions.
    void layout()
    {
        const QByteArray r = encoded(fullyFilled());
        QCOMPARE(r.mid(0, 6), QByteArray("4321  "));
        QCOMPARE(r.mid(66, 7), QByteArray("$!Rose "));
        QCOMPARE(readLittleEndian<qint64>(r.constData() + 56), 1234567LL);
        // The count is 27, one more than the 26 entries of the profile. The values run from 139 to
        // 191 (139 + 2 * 26), and the last one is written as 0.
        QCOMPARE(readLittleEndian<qint16>(r.constData() + 137), qint16(27));
        QCOMPARE(readLittleEndian<qint16>(r.constData() + 139), qint16(-20));
        QCOMPARE(readLittleEndian<qint16>(r.constData() + 191), qint16(0));
        QCOMPARE(r.mid(193, 4), QByteArray("RF  "));
        QVERIFY(r.mid(301, 11) == "<Synonyms=>");
        QVERIFY(r.mid(1351, 8) == "<Odour=>");
        QVERIFY(r.mid(2409, 15) == "<Therapy-uses=>");
        // Each score list is a 16-bit count and 21 values, 44 bytes, which puts the second count
        // at 3459 + 44 = 3503 and the remarks at 3547.
        QCOMPARE(readLittleEndian<qint16>(r.constData() + 3459), qint16(21));
        QCOMPARE(readLittleEndian<qint16>(r.constData() + 3503), qint16(21));
        // The remarks take 15 bytes each, after an empty place of the same size. The first list
        // thus fills 22 * 15 = 330 bytes, and the second begins at 3547 + 330 = 3877 with its own
        // empty place; the zeros at 3892 are its first remark, which is empty in fullyFilled.
        QCOMPARE(r.mid(3547, 15), QByteArray(15, '\0'));
        QCOMPARE(r.mid(3562, 15), QByteArray("fra 0") + QByteArray(10, '\0'));
        QCOMPARE(r.mid(3877, 15), QByteArray(15, '\0'));
        QCOMPARE(r.mid(3892, 15), QByteArray(15, '\0'));
        // Two different things that are both 6: the count at 4407, and the last of the six values
        // at 4407 + 2 + 2 * 5 = 4419.
        QCOMPARE(readLittleEndian<qint16>(r.constData() + 4407), qint16(6));
        QCOMPARE(readLittleEndian<qint16>(r.constData() + 4419), qint16(6));
        QCOMPARE(readFloat32(r.constData() + 4445), 100.5f);
        QCOMPARE(r.mid(4529, 7), QByteArray("60-12-8"));
        QCOMPARE(r.at(4592), 'Y');
        // 2024-05-17 13:45:30 is day 45429 after 1899-12-30 plus 49530 / 86400
        // of a day: 45429.5732638889 as a little-endian double.
        QCOMPARE(r.mid(5096, 8), QByteArray::fromHex("d8822d58b22ee640"));
        QCOMPARE(readFloat64(r.constData() + 5096), 45429.0 + 49530.0 / 86400.0);
        QCOMPARE(readLittleEndian<qint64>(r.constData() + 5104), 999999LL);
        QCOMPARE(r.mid(5116, 4), QByteArray("sp  "));
    }

    void money_data()
    {
        // A price is stored as a whole number of ten-thousandths, rounded to the nearest. 0.12345
        // gives 1234.5, which goes up to 1235 and reads back as 0.1235; -1.23456 gives -12345.6
        // and becomes -12346.
        QTest::addColumn<double>("price");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<double>("readBack");
        QTest::newRow("rounds half up") << 0.12345 << qint64(1235) << 0.1235;
        QTest::newRow("whole") << 2.5 << qint64(25000) << 2.5;
        QTest::newRow("negative away from zero") << -1.23456 << qint64(-12346) << -1.2346;
        QTest::newRow("zero") << 0.0 << qint64(0) << 0.0;
    }

    void money()
    {
        QFETCH(double, price);
        QFETCH(qint64, stored);
        QFETCH(double, readBack);
        RawMaterial m = fullyFilled();
        m.ArtPrice = price;
        const QByteArray r = encoded(m);
        QCOMPARE(readLittleEndian<qint64>(r.constData() + 56), stored);
        QCOMPARE(decodeRecord(r.constData(), 1).ArtPrice.value(), readBack);
    }

    void profileIsTruncated_data()
    {
        // The fraction is cut off towards zero, so -2.5 becomes -2 and not -3. Values outside 16
        // bits stop at the limits: wrapped round, 40000 would read as -25536.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("stored");
        QTest::newRow("37.9") << 37.9 << 37;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("too large") << 40000.0 << 32767;
        QTest::newRow("too small") << -40000.0 << -32768;
    }

    void profileIsTruncated()
    {
        QFETCH(double, value);
        QFETCH(int, stored);
        RawMaterial m = fullyFilled();
        Odosets profile;
        profile[3] = value;
        m.Class = profile;
        const QByteArray r = encoded(m);
        QCOMPARE(int(readLittleEndian<qint16>(r.constData() + 139 + 2 * 3)), stored);
        QCOMPARE(decodeRecord(r.constData(), 1).Class.value()[3], double(stored));
    }

    void nameField_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("name");
        // Blanks and control bytes at both ends go, and control bytes inside the name turn into
        // blanks. The marker is recognised even when control bytes stand before it.
        QTest::newRow("plain") << QByteArray("Rose") << true << false << "Rose";
        QTest::newRow("hidden, blank padded") << QByteArray("$!Rose" + QByteArray(44, ' ')) << true << true << "Rose";
        QTest::newRow("control bytes around marker") << QByteArray("\x01\x02$!Rose\x1f\x1e") << true << true
                                                     << "Rose";
        QTest::newRow("tab inside") << QByteArray("Rose\tOil") << true << false << "Rose Oil";
        QTest::newRow("NUL inside") << QByteArray("Rose\0Oil", 8) << true << false << "Rose Oil";
        // Blanks are not trimmed again after the marker is taken off, so this one stays in the
        // name.
        QTest::newRow("marker then blank") << QByteArray("$! Rose") << true << true << " Rose";
        QTest::newRow("only blanks and controls") << QByteArray("  \x03\x04\n\r  ") << false << false << "";
        QTest::newRow("all zero") << QByteArray() << false << false << "";
    }

    void nameField()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(bool, hidden);
        QFETCH(QString, name);
        const QByteArray r = handMade(bytes, QString(), QString(), QString());
        const RawMaterial m = decodeRecord(r.constData(), 3);
        QCOMPARE(m.isValid(), valid);
        if (!valid) {
            // The record does hold Id 17 and position 3 was passed in, but without a usable name
            // both read as -1.
            QCOMPARE(m.Id.value(), -1LL);
            QCOMPARE(m.Position.value(), -1LL);
            return;
        }
        QCOMPARE(m.Hidden.value(), hidden);
        QCOMPARE(m.Name.value(), name);
    }

    void emptyRecordIsFreeSlot()
    {
        const QByteArray zeros(MaterialRecord::Size, '\0');
        QVERIFY(!decodeRecord(zeros.constData(), 1).isValid());
    }

    void hiddenNameKeeps48Characters()
    {
        RawMaterial m = fullyFilled();
        // The marker takes 2 of the field's 50 bytes, which leaves 48 for the name.
        m.Name = QString(50, 'n');
        const RawMaterial back = decodeRecord(encoded(m).constData(), 1);
        QCOMPARE(back.Name.value(), QString(48, 'n'));
        QVERIFY(back.Hidden);
    }

    void idAndPrivate_data()
    {
        QTest::addColumn<QByteArray>("idText");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("isPrivate");
        // The limit lies between these two rows: 100000 is private, 99999 isn't. Text that isn't
        // wholly a number gives 0, so "12ab" isn't read as 12.
        QTest::newRow("user material") << QByteArray("100000") << qint64(100000) << true;
        QTest::newRow("maker's material") << QByteArray("99999 ") << qint64(99999) << false;
        QTest::newRow("not a number") << QByteArray("12ab  ") << qint64(0) << false;
        QTest::newRow("blank") << QByteArray("      ") << qint64(0) << false;
    }

    void idAndPrivate()
    {
        QFETCH(QByteArray, idText);
        QFETCH(qint64, id);
        QFETCH(bool, isPrivate);
        QByteArray r = handMade("Rose", QString(), QString(), QString());
        // Overwrites the "17" of handMade with exactly six bytes, so each idText has to be six
        // bytes long.
        std::memcpy(r.data(), idText.constData(), 6);
        const RawMaterial m = decodeRecord(r.constData(), 1);
        QCOMPARE(m.Id.value(), id);
        QCOMPARE(m.Private.value(), isPrivate);
        QCOMPARE(m.DbId.value(), int(id));
    }

    void classCode_data()
    {
        QTest::addColumn<QString>("class2");
        QTest::addColumn<QString>("stockRef");
        QTest::addColumn<QString>("result");
        // A given code is upper-cased whole. An empty one is replaced by the second and third
        // characters of the stock reference, the latter in lower case: "0ZW00165" gives "Zw". A
        // reference too short for that gives "ZZ".
        QTest::newRow("upper-cased") << "rm" << "0ZW00165" << "RM";
        QTest::newRow("from stock reference") << "" << "0ZW00165" << "Zw";
        QTest::newRow("short stock reference") << "" << "AB" << "ZZ";
    }

    void classCode()
    {
        QFETCH(QString, class2);
        QFETCH(QString, stockRef);
        QFETCH(QString, result);
        RawMaterial m = fullyFilled();
        m.CLass2 = class2;
        m.StockRef6 = stockRef;
        QCOMPARE(decodeRecord(encoded(m).constData(), 1).CLass2.value(), result);
    }

    void memoBlockOverflow_data()
    {
        QTest::addColumn<int>("synonyms");
        QTest::addColumn<int>("contains");
        QTest::addColumn<int>("suppliers");
        QTest::addColumn<int>("containsRead");
        QTest::addColumn<int>("suppliersRead");
        // Block 1 holds 36 bytes of tags: 1014 bytes of text in all.
        QTest::newRow("fits") << 500 << 400 << 114 << 400 << 114;
        QTest::newRow("end of suppliers lost") << 600 << 400 << 100 << 400 << 14;
        // The two texts leave 1050 - 1020 = 30 bytes. The first two tags take 22 of them, so the
        // 12 bytes of the suppliers tag no longer fit, and a cut tag isn't recognised.
        QTest::newRow("suppliers tag lost") << 600 << 420 << 50 << 420 << 0;
        // The two tags of 11 bytes and one byte more also need room, so 1050 - 23 - 600 = 427
        // bytes of this text are left.
        QTest::newRow("contains cut") << 600 << 440 << 50 << 427 << 0;
    }

    void memoBlockOverflow()
    {
        QFETCH(int, synonyms);
        QFETCH(int, contains);
        QFETCH(int, suppliers);
        QFETCH(int, containsRead);
        QFETCH(int, suppliersRead);
        RawMaterial m = fullyFilled();
        m.Synonyms = QString(synonyms, 's');
        m.Contains = QString(contains, 'c');
        m.Suppliers = QString(suppliers, 'p');
        const RawMaterial back = decodeRecord(encoded(m).constData(), 1);
        QCOMPARE(back.Synonyms.value(), QString(synonyms, 's'));
        QCOMPARE(back.Contains.value(), QString(containsRead, 'c'));
        QCOMPARE(back.Suppliers.value().trimmed(), QString(suppliersRead, 'p'));
    }

    void memoCutKeepsWholeCharacters()
    {
        RawMaterial m = fullyFilled();
        // 'é' is two bytes: the cut falls in the middle of one of them.
        m.Synonyms = QString(1013, 's');
        m.Contains = QString();
        m.Suppliers = QString(10, QChar(0xE9));
        const QByteArray r = encoded(m);
        const RawMaterial back = decodeRecord(r.constData(), 1);
        QVERIFY(!back.Suppliers.value().contains(QChar(0xFFFD)));
        // The last byte of block 1: a blank here shows that the half character gave way to
        // padding.
        QCOMPARE(r.at(301 + 1049), ' ');
    }

    void olderRecords_data()
    {
        QTest::addColumn<QString>("block1");
        QTest::addColumn<QString>("block2");
        QTest::addColumn<QString>("block3");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");

        QTest::newRow("untagged synonyms")
                << "Rose oxide; geranium oxide<Contains=>citronellol" << "" << ""
                << "Synonyms" << "Rose oxide; geranium oxide";
        QTest::newRow("untagged synonyms leave contains")
                << "Rose oxide; geranium oxide<Contains=>citronellol" << "" << ""
                << "Contains" << "citronellol";
        QTest::newRow("misspelt synonyms tag")
                << "<Synomyms=>Rose oxide<Contains=>x" << "" << "" << "Synonyms" << "Rose oxide";
        // The first of the two joined tags is absent, so the joining blank ends up in front.
        QTest::newRow("blends-with") << "<Synonyms=>a" << "<Blends-with=>geranium, rose" << ""
                                     << "BlendsWith" << " geranium, rose";
        QTest::newRow("both blends tags") << "<Synonyms=>a"
                                          << "<Blends-well-with=>musk<Blends with=>amber" << ""
                                          << "BlendsWith" << "musk amber";
        // Inside a section "===" ends the text; what follows up to the next tag is dropped.
        QTest::newRow("=== terminator") << "<Synonyms=>a"
                                        << "<Odour=>soft, floral===old notes<Perfume=>soap" << ""
                                        << "OdourDescription" << "soft, floral";
        // "soap" and "candles" are joined without a blank. The one in front comes from joining
        // them to a first part that is empty here.
        QTest::newRow("old perfume tag") << "<Synonyms=>a"
                                         << "<Odour=>soft===old<Perfume=>soap<PERFUMES=>candles" << ""
                                         << "PerfumeUses" << " soapcandles";
        // The order of the result is fixed by the tags, not by their place in the block: the text
        // of the Suppliers tag comes first though it stands second.
        QTest::newRow("supplier tags") << "<Synonyms=>a<Supplier=>Old Co<Suppliers=>New Co" << "" << ""
                                       << "Suppliers" << "New Co Old Co";
        // Markup is taken out without leaving a blank. Were it kept, the first "<" of it would end
        // the section at once.
        QTest::newRow("markup") << "<Synonyms=><b>Rose</b> oxide<br>laevo" << "" << ""
                                << "Synonyms" << "Rose oxidelaevo";
        QTest::newRow("therapy tags") << "<Synonyms=>a" << ""
                                      << "<Therapy=>calming<New-Therapy=>uplifting<Therapy-uses=>massage"
                                      << "TherapyUses" << "massage calming uplifting";
        QTest::newRow("actions tag") << "<Synonyms=>a" << "" << "<Actions=>sedative"
                                     << "TherapyActions" << " sedative";
        QTest::newRow("safety section") << "<Synonyms=>a" << "" << "<Safety=>avoid eyes"
                                        << "Safty" << " avoid eyes";
        QTest::newRow("references section") << "<Synonyms=>a" << "" << "<References=>Own book"
                                            << "Refer" << " Own book";
        // A lone "<" ends the section even though no tag follows it, so " b" is lost.
        QTest::newRow("section ends at <") << "<Synonyms=>a < b<Contains=>x" << "" << ""
                                           << "Synonyms" << "a";
    }

    void olderRecords()
    {
        QFETCH(QString, block1);
        QFETCH(QString, block2);
        QFETCH(QString, block3);
        QFETCH(QString, field);
        QFETCH(QString, value);
        // The name must not be empty, or the record would decode as invalid whatever its blocks
        // hold.
        const QByteArray r = handMade("Rose oxide", block1, block2, block3);
        const RawMaterial m = decodeRecord(r.constData(), 1);
        QVERIFY(m.isValid());
        Property<QString> *p = m.typedProperty<QString>(field);
        QVERIFY(p);
        QCOMPARE(p->value(), value);
    }

    void shortListsWriteZeros()
    {
        RawMaterial m = fullyFilled();
        m.Perfume = QVector<short>{7, 8};
        m.RemarkFra = QVector<QString>{"x"};
        // Ten elements of value 4; with braces it would be a list of the two values 10 and 4. Only
        // the first six fit the record.
        m.CHO = QVector<short>(10, 4);
        const RawMaterial back = decodeRecord(encoded(m).constData(), 1);
        QVector<short> perfume(21, 0);
        perfume[0] = 7;
        perfume[1] = 8;
        QCOMPARE(back.Perfume.value(), perfume);
        QCOMPARE(back.RemarkFra.value().size(), 21);
        QCOMPARE(back.RemarkFra.value().at(0), QStringLiteral("x"));
        QCOMPARE(back.RemarkFra.value().at(1), QString());
        QCOMPARE(back.CHO.value(), QVector<short>(6, 4));
    }
};

BRELVIK_TEST_MAIN(TestMaterialRecord)
#include "tst_materialrecord.moc"
