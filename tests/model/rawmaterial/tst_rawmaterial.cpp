/*
 * Checks RawMaterial, a record whose copies share one block of values while each record object
 * keeps fields bound to itself. The slots cover the identity number derived from its texts, the
 * table of 119 named fields, sharing and release of the block, clone() as the way to a separate
 * block, equality and hashing, and Qt's meta-types and streams. SortMaterials carries row orders
 * through the history file of an UndoStack. Slots with a _data partner take their rows from it.
 * Writing a text leaves the stored guid as it was; calculateGuid() and clone() bring it up to
 * date.
 */
#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSequentialIterable>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "Odosets.h"
#include "RawMaterial.h"
#include "TestEnvironment.h"
#include "UndoCommand.h"
#include "UndoStack.h"

namespace {

// "A=0.5 C=12" as exact values (Odosets::fromString would round them).
Odosets profile(const QString &text)
{
    Odosets p;
    for (const QString &pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        p[pair.at(0).toLatin1()] = pair.mid(2).toDouble();
    return p;
}

// The texts a clone starts without: uses, catalogue entry and links.
Property<QString> RawMaterial::*const clearedByClone[] = {
    &RawMaterial::PerfumeUses, &RawMaterial::FlavourUses, &RawMaterial::OccursIn,
    &RawMaterial::BlendsWith, &RawMaterial::odoset_description, &RawMaterial::CatalogName,
    &RawMaterial::SKU, &RawMaterial::Image, &RawMaterial::Description, &RawMaterial::PdfLink,
};

// Walks the field table and counts the entries that are a Property<T>. Different instantiations
// are unrelated classes, so the cast does not take an int field for a long long one.
template<typename T> int countFields(const RawMaterial &material)
{
    int n = 0;
    for (AnyProperty *field : material.properties())
        if (dynamic_cast<Property<T> *>(field))
            ++n;
    return n;
}

} // namespace

// A row-order edit as the formula grid keeps it: the old and the new order of
// the rows, and the material the sort was asked from.
class SortMaterials : public UndoCommand
{
    Q_OBJECT
    Q_PROPERTY(RawMaterial::Order OldOrder MEMBER oldOrder)
    Q_PROPERTY(RawMaterial::Order NewOrder MEMBER newOrder)
    Q_PROPERTY(RawMaterial::GUID Anchor MEMBER anchor)

public:
    SortMaterials() = default;
    SortMaterials(const RawMaterial::Order &from, const RawMaterial::Order &to,
                  RawMaterial::GUID anchor)
        : UndoCommand(QStringLiteral("Sort"))
        , oldOrder(from)
        , newOrder(to)
        , anchor(anchor)
    {
    }
    // A member added to the command must be copied here too, or copies lose it.
    SortMaterials(const SortMaterials &other)
        : UndoCommand(other)
        , oldOrder(other.oldOrder)
        , newOrder(other.newOrder)
        , anchor(other.anchor)
    {
    }
    // redo() and undo() replace the whole order instead of applying a change, so running one of
    // them twice leaves the same rows.
    void redo() override { rows = newOrder; }
    void undo() override { rows = oldOrder; }

    // Static, so a command rebuilt from a file acts on the same rows as one pushed earlier. It
    // keeps its value until the next write, which is why the test sets it before pushing.
    static RawMaterial::Order rows;

    // The MEMBER properties read and write these members directly, which lets the history test ask
    // a restored command for them by name.
    RawMaterial::Order oldOrder;
    RawMaterial::Order newOrder;
    RawMaterial::GUID anchor = 0;
};
RawMaterial::Order SortMaterials::rows;

class TestRawMaterial : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs a slot once for each row that the slot with the same name and _data adds.
    void elfHash_data();
    void elfHash();
    void identity_data();
    void identity();
    void identityCollapsesNonLatin1();
    void identityIsComputedOnlyOnRequest();

    void defaults();
    void fieldTable();
    void fieldByName();
    void fieldTableBuiltOnFirstUse();

    void copiesShareOneBlock();
    void lastSharerFreesTheBlock();
    void copiesAcrossThreads();
    void fieldsFollowTheirOwnRecord();
    void cloneIsIndependent();
    void cloneRecomputesStaleGuid();
    void movedFromRecordCanBeReused();
    void containersKeepFieldsBound();

    void equality_data();
    void equality();
    void hashTables();

    void solution_data();
    void solution();
    void applicationNames();

    void metaTypes();
    void orderStreamsAsVariant();
    void orderStreamsIdentitiesZeroExtended();
    void orderRoundTripsThroughUndoHistory();
};

void TestRawMaterial::elfHash_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("hash");

    QTest::newRow("empty") << QByteArray() << quint32(0);
    // Each step multiplies by 16 and adds the byte: 120, then 120 * 16 + 121 = 2041, then 2041 *
    // 16 + 122 = 32778. The top four bits are not reached, so nothing folds.
    QTest::newRow("xyz") << QByteArray("xyz") << quint32(32778);
    // The last byte 0xC9 counts as -55; with unsigned bytes it would be 292393.
    QTest::newRow("CAFE with signed byte") << QByteArray("CAF\xC9") << quint32(292137);
    // Long enough for the high nibble to fold back.
    QTest::newRow("folding") << QByteArray("ROSER5R12") << quint32(128315906);
    // Stops at the first zero byte.
    QTest::newRow("zero byte") << QByteArray("xyz\0abc", 7) << quint32(32778);
}

void TestRawMaterial::elfHash()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, hash);
    // The :: is required, since inside this class plain elfHash names the test slot.
    QCOMPARE(::elfHash(bytes.constData()), hash);
}

void TestRawMaterial::identity_data()
{
    QTest::addColumn<QString>("tn");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subClass");
    QTest::addColumn<QString>("classes");
    QTest::addColumn<QString>("stockRef");
    QTest::addColumn<QByteArray>("identityText");

    // The name loses "Absolute", "TM" and the outer spaces and becomes ROSE. Class adds R5 without
    // the equals sign, and the stock reference adds R12 without the asterisk.
    QTest::newRow("rose absolute") << ""
                                   << " Rose Absolute TM"
                                   << ""
                                   << "R=5"
                                   << "*R12" << QByteArray("ROSER5R12");
    // Only TM in capitals is dropped, so it has to be looked for before the name is upper-cased.
    QTest::newRow("lower-case tm stays") << ""
                                         << "Rose tm"
                                         << ""
                                         << ""
                                         << "" << QByteArray("ROSE TM");
    // Removal does not stop at word limits: Boiled loses its "oil", and the remains join to BED.
    QTest::newRow("oil inside a word") << ""
                                       << "Boiled"
                                       << ""
                                       << ""
                                       << "" << QByteArray("BED");
    // Spaces inside the name are not collapsed. Three words vanish between "of" and "Amber" and
    // leave four spaces there, while the space behind the removed "OIL" is at the front and gets
    // trimmed.
    QTest::newRow("removals ignore case") << ""
                                          << "OIL of QUENARIS fixed ABSOLUTE Amber"
                                          << ""
                                          << ""
                                          << "" << QByteArray("OF    AMBER");
    // Trimming and upper-casing apply to Name alone. T_N keeps its leading space, the sub-class
    // its trailing space and lower case.
    QTest::newRow("note and sub-class as stored") << " t"
                                                  << "x"
                                                  << "sub "
                                                  << ""
                                                  << "" << QByteArray(" tXsub ");
    // The order is T_N, Name, sub-class, Class, stock reference. Class entries are joined without
    // equals signs or spaces, and both asterisks go, not just the first.
    QTest::newRow("all parts in order") << "T"
                                        << "lavender"
                                        << "Lav"
                                        << "A=0.5 C=12"
                                        << "1*2*3" << QByteArray("TLAVENDERLavA0.5C12123");
    // The accented letter is upper-cased too and becomes the single Latin-1 byte 0xC9, a negative
    // number where char is signed.
    QTest::newRow("latin-1 letter") << ""
                                    << "café"
                                    << ""
                                    << ""
                                    << "" << QByteArray("CAF\xC9");
}

void TestRawMaterial::identity()
{
    QFETCH(QString, tn);
    QFETCH(QString, name);
    QFETCH(QString, subClass);
    QFETCH(QString, classes);
    QFETCH(QString, stockRef);
    QFETCH(QByteArray, identityText);

    RawMaterial m;
    m.T_N = tn;
    m.Name = name;
    m.ClassSubClass = subClass;
    m.Class = profile(classes);
    m.StockRef6 = stockRef;

    // The expected text is hashed with the same elfHash, so this slot checks how the text is put
    // together; the rows of the elfHash slot check the numbers.
    const quint32 expected = ::elfHash(identityText.constData());
    QCOMPARE(m.calculateGuid(), expected);
    QCOMPARE(quint32(m.guid), expected);
    QVERIFY(m.isValid());
    // One row is tied to a fixed number, so a change to elfHash cannot move identities unnoticed
    // here.
    if (QByteArray(QTest::currentDataTag()) == "rose absolute")
        QCOMPARE(quint32(m.guid), quint32(128315906));
    // Identifying texts are read, not normalised in place.
    QCOMPARE(QString(m.Name), name);
    QCOMPARE(QString(m.StockRef6), stockRef);
}

void TestRawMaterial::identityCollapsesNonLatin1()
{
    RawMaterial alpha;
    alpha.Name = QStringLiteral("Rosa \u03b1");
    alpha.Id = 1;
    RawMaterial beta;
    beta.Name = QStringLiteral("Rosa \u03b2");
    beta.Id = 2;

    // Neither Greek letter exists in Latin-1 and both become "?", so two names share one identity.
    // The records then compare equal although their Ids are 1 and 2.
    QCOMPARE(alpha.calculateGuid(), ::elfHash("ROSA ?"));
    QCOMPARE(beta.calculateGuid(), alpha.guid.value());
    QVERIFY(alpha == beta);
}

void TestRawMaterial::identityIsComputedOnlyOnRequest()
{
    RawMaterial empty;
    // With nothing filled in, the text to hash is empty and its hash is 0, the guid that counts as
    // not valid.
    QCOMPARE(empty.calculateGuid(), quint32(0));
    QVERIFY(!empty.isValid());

    RawMaterial m;
    m.Name = "Vetiver";
    QCOMPARE(quint32(m.guid), quint32(0));
    const quint32 guid = m.calculateGuid();
    QVERIFY(guid != 0);

    // The copy shares the values of `m`, so the writes below change `m` as well, and so does the
    // recomputed guid.
    RawMaterial copy(m);
    copy.Name = "Cedarwood";
    Odosets w;
    w['W'] = 8;
    copy.Class = w;
    QCOMPARE(quint32(m.guid), guid); // stale until recomputed
    const quint32 recomputed = copy.calculateGuid();
    QVERIFY(recomputed != guid);
    QCOMPARE(quint32(m.guid), recomputed); // stored in the shared block
}

void TestRawMaterial::defaults()
{
    // CreatedNow comes from the clock, so it is checked to lie between two readings instead of
    // against a fixed time.
    const QDateTime before = QDateTime::currentDateTime();
    RawMaterial m;
    const QDateTime after = QDateTime::currentDateTime();

    QVERIFY(QString(m.Name).isEmpty());
    QVERIFY(QString(m.PdfLink).isEmpty());
    QCOMPARE(bool(m.Hidden), false);
    QCOMPARE(bool(m.Private), false);
    QCOMPARE(qint64(m.Id), qint64(-1));
    QCOMPARE(qint64(m.Position), qint64(-1));
    QCOMPARE(int(m.DbId), -1);
    QCOMPARE(quint32(m.guid), quint32(0));
    QVERIFY(!m.isValid());
    QCOMPARE(int(m.SoluteRec), 0);
    QCOMPARE(int(m.DiluentRec), 0);
    QCOMPARE(double(m.SolutePercent), 0.0);
    QCOMPARE(short(m.Ms5), short(0));
    QCOMPARE(double(m.ArtPrice), 0.0);
    QVERIFY(m.Class.value().isNull());
    // The lists of a new record already have their full length, 21 entries or 6 for CHO, with each
    // entry zero or empty.
    QCOMPARE(m.Perfume.value(), QVector<short>(21, 0));
    QCOMPARE(m.Flavour.value(), QVector<short>(21, 0));
    QCOMPARE(m.RemarkFra.value(), QVector<QString>(21));
    QCOMPARE(m.RemarkFla.value(), QVector<QString>(21));
    QCOMPARE(m.CHO.value(), QVector<short>(6, 0));
    for (const Property<char> *c : { &m.ProductionOrder, &m.RIFM, &m.EEC, &m.FCC, &m.SafetyFlagEx1,
                                     &m.SafetyFlagEx2, &m.SafetyFlagEx3 })
        QCOMPARE(char(*c), '\0');
    QVERIFY(m.CreatedNow.value() >= before && m.CreatedNow.value() <= after);

    // Every number without a default of its own starts at 0.
    for (auto it = m.properties().cbegin(); it != m.properties().cend(); ++it) {
        // A field has one type, so at most one of the three casts succeeds and fields of other
        // types are passed over. The key is given as the message so that a failure names the
        // field.
        if (auto *p = dynamic_cast<Property<double> *>(it.value()))
            QVERIFY2(p->value() == 0.0, qPrintable(it.key()));
        if (auto *p = dynamic_cast<Property<short> *>(it.value()))
            QVERIFY2(p->value() == 0, qPrintable(it.key()));
        if (auto *p = dynamic_cast<Property<QString> *>(it.value()))
            QVERIFY2(p->value().isEmpty(), qPrintable(it.key()));
    }
}

void TestRawMaterial::fieldTable()
{
    RawMaterial m;
    // The counts below add up to this number: 43 + 45 + 9 + 7 + 3 + 3 + 2 + 2 + 2 + 1 + 1 + 1 =
    // 119. A new field changes both the total and the count of its type.
    QCOMPARE(m.properties().size(), 119);

    // Generic code tells a field's type by which Property<T> it is.
    QCOMPARE(countFields<QString>(m), 43);
    QCOMPARE(countFields<double>(m), 45);
    QCOMPARE(countFields<short>(m), 9);
    QCOMPARE(countFields<char>(m), 7);
    QCOMPARE(countFields<int>(m), 3);
    QCOMPARE(countFields<QVector<short>>(m), 3);
    QCOMPARE(countFields<long long>(m), 2);
    QCOMPARE(countFields<bool>(m), 2);
    QCOMPARE(countFields<QVector<QString>>(m), 2);
    QCOMPARE(countFields<QDateTime>(m), 1);
    QCOMPARE(countFields<Odosets>(m), 1);
    QCOMPARE(countFields<RawMaterial::GUID>(m), 1);

    // Each name leads to the member of that name: values written through the
    // members come back through the field table, neighbours with similar
    // names (Class / CLass2, ClassHr / Hour, SG / SGMax, the Min / Max pairs,
    // the first and last retention indexes) included.
    m.Hidden = true;
    m.Name = QStringLiteral("Rose Absolute");
    m.Id = 4711;
    m.SoluteRec = 12;
    m.DiluentRec = 1057;
    m.SolutePercent = 10.0;
    m.ArtPrice = 0.4825;
    m.StockRef6 = QStringLiteral("RA100*");
    m.ProductionOrder = 'P';
    m.Class = Odosets::fromString(QStringLiteral("F=60 B=40"), false);
    m.CLass2 = QStringLiteral("FBTX");
    m.ClassSubClass = QStringLiteral("Rose");
    m.Impact = 120.0;
    m.ClassHr = 400.0;
    m.Hour = 3.5;
    m.DoseFraMin = 0.1;
    m.DoseFraMax = 2.0;
    m.SG = 0.96;
    m.SGMax = 0.99;
    m.RtPolar1 = 1810.0;
    m.RtPolar4 = 1840.0;
    m.Ms1 = 69;
    m.Ms5 = 41;
    m.CasNo = QStringLiteral("8007-01-0");
    m.RIFM = 'Y';
    m.CreatedNow = QDateTime(QDate(2024, 3, 1), QTime(9, 30));
    m.Position = 12;
    m.Private = true;
    m.DbId = 77;
    m.PdfLink = QStringLiteral("rose.pdf");

    QCOMPARE(m.typedProperty<bool>("Hidden")->value(), true);
    QCOMPARE(m.typedProperty<QString>("Name")->value(), QStringLiteral("Rose Absolute"));
    QCOMPARE(m.typedProperty<long long>("Id")->value(), 4711LL);
    QCOMPARE(m.typedProperty<int>("SoluteRec")->value(), 12);
    QCOMPARE(m.typedProperty<int>("DiluentRec")->value(), 1057);
    QCOMPARE(m.typedProperty<double>("SolutePercent")->value(), 10.0);
    QCOMPARE(m.typedProperty<double>("ArtPrice")->value(), 0.4825);
    QCOMPARE(m.typedProperty<QString>("StockRef6")->value(), QStringLiteral("RA100*"));
    QCOMPARE(m.typedProperty<char>("ProductionOrder")->value(), 'P');
    // The profile was given as "F=60 B=40". Its text form lists B first and ends each entry with a
    // space.
    QCOMPARE(m.typedProperty<Odosets>("Class")->value().toString(), QStringLiteral("B=40 F=60 "));
    QCOMPARE(m.typedProperty<QString>("CLass2")->value(), QStringLiteral("FBTX"));
    QCOMPARE(m.typedProperty<QString>("ClassSubClass")->value(), QStringLiteral("Rose"));
    QCOMPARE(m.typedProperty<double>("Impact")->value(), 120.0);
    QCOMPARE(m.typedProperty<double>("ClassHr")->value(), 400.0);
    QCOMPARE(m.typedProperty<double>("Hour")->value(), 3.5);
    QCOMPARE(m.typedProperty<double>("DoseFraMin")->value(), 0.1);
    QCOMPARE(m.typedProperty<double>("DoseFraMax")->value(), 2.0);
    QCOMPARE(m.typedProperty<double>("SG")->value(), 0.96);
    QCOMPARE(m.typedProperty<double>("SGMax")->value(), 0.99);
    QCOMPARE(m.typedProperty<double>("RtPolar1")->value(), 1810.0);
    QCOMPARE(m.typedProperty<double>("RtPolar4")->value(), 1840.0);
    QCOMPARE(m.typedProperty<short>("Ms1")->value(), short(69));
    QCOMPARE(m.typedProperty<short>("Ms5")->value(), short(41));
    QCOMPARE(m.typedProperty<QString>("CasNo")->value(), QStringLiteral("8007-01-0"));
    QCOMPARE(m.typedProperty<char>("RIFM")->value(), 'Y');
    QCOMPARE(m.typedProperty<QDateTime>("CreatedNow")->value(),
             QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
    QCOMPARE(m.typedProperty<long long>("Position")->value(), 12LL);
    QCOMPARE(m.typedProperty<bool>("Private")->value(), true);
    QCOMPARE(m.typedProperty<int>("DbId")->value(), 77);
    QCOMPARE(m.typedProperty<QString>("PdfLink")->value(), QStringLiteral("rose.pdf"));

    // Fields not written keep the defaults of a new record.
    QCOMPARE(m.typedProperty<double>("SolWater")->value(), 0.0);
    QCOMPARE(m.typedProperty<QString>("SKU")->value(), QString());
    QCOMPARE(m.typedProperty<QVector<short>>("Perfume")->value(), QVector<short>(21, 0));
}

void TestRawMaterial::fieldByName()
{
    RawMaterial m;
    m.Name = "Rose";

    // The cast gives both sides the type AnyProperty *, which QCOMPARE needs.
    QCOMPARE(m.property("Name"), static_cast<AnyProperty *>(&m.Name));
    QVERIFY(m.property("name") == nullptr);
    QVERIFY(m.property("NAME") == nullptr);
    QVERIFY(m.property("Class2") == nullptr); // the field is "CLass2"
    QVERIFY(m.property("CLass2") != nullptr);
    QVERIFY(m.typedProperty<double>("Name") == nullptr);

    // Writing and reading by name reaches the same value as the member.
    *m.typedProperty<double>("SolutePercent") = 12.5;
    QCOMPARE(double(m.SolutePercent), 12.5);
    *m.typedProperty<QString>("odoset_description") = "Rose, floral";
    QCOMPARE(QString(m.odoset_description), QStringLiteral("Rose, floral"));
    QCOMPARE(m.typedProperty<QString>("Name")->get(), QStringLiteral("Rose"));
}

void TestRawMaterial::fieldTableBuiltOnFirstUse()
{
    // Look-ups before the table exists answer what the table answers later.
    const RawMaterial names;
    // The list of names comes from another record, so that `m` is asked by name while nobody has
    // requested its table yet.
    RawMaterial m;
    QHash<QString, AnyProperty *> before;
    for (auto it = names.properties().cbegin(); it != names.properties().cend(); ++it)
        before.insert(it.key(), m.property(it.key()));
    QCOMPARE(before.size(), 119);
    // Comparing the two hashes checks each name together with the address found for it earlier.
    QCOMPARE(m.properties(), before);

    // A copy taken once the source has its table builds its own.
    const RawMaterial copy(m);
    // `copy` shares the values of `m` but must not share its table, which names the fields of `m`.
    QVERIFY(copy.property("Name") == &copy.Name);
    QVERIFY(copy.properties().value("Name") == &copy.Name);
    QVERIFY(m.properties().value("Name") == &m.Name);

    // Threads that ask a fresh record's table at once all get the same one.
    RawMaterial fresh;
    // One slot per thread, allocated beforehand, so that the threads write to separate elements
    // without a lock.
    std::vector<const PropertyTable *> seen(4, nullptr);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&fresh, &seen, t] { seen[t] = &fresh.properties(); });
    for (std::thread &reader : readers)
        reader.join();
    for (const PropertyTable *table : seen)
        QVERIFY(table == &fresh.properties());
    QVERIFY(fresh.properties().value("SKU") == &fresh.SKU);
}

void TestRawMaterial::copiesShareOneBlock()
{
    RawMaterial source;
    source.Name = "Bergamot";
    source.calculateGuid();
    const quint32 guid = source.guid;

    // Copy construction, assignment, a list entry and a QVariant: each must take a share in the
    // block of `source` and not duplicate the values.
    RawMaterial copy(source);
    RawMaterial assigned;
    assigned = source;
    QList<RawMaterial> list { source };
    QVariant variant = QVariant::fromValue(source);

    // Written through one sharer and read through the others. The braced list in the loop makes
    // further copies, which must share the block too.
    copy.Name = "Lemon";
    for (const RawMaterial &m : { source, assigned, list.first(), variant.value<RawMaterial>() })
        QCOMPARE(QString(m.Name), QStringLiteral("Lemon"));
    QCOMPARE(quint32(source.guid), guid); // a field write never recomputes the identity

    list.first().Perfume = QVector<short>(21, 7);
    QCOMPARE(source.Perfume.value(), QVector<short>(21, 7));

    // Self-assignment and re-assignment of the same block keep the values.
    source = source;
    // Both sides hold the same block already, so the count has to end where it started.
    assigned = copy;
    QCOMPARE(QString(assigned.Name), QStringLiteral("Lemon"));

    // Destroying some of the sharers leaves the block to the others.
    {
        RawMaterial transient(source);
        // The text goes into the shared block and must still be there once this record is gone.
        transient.Suppliers = "Grasse";
    }
    // Emptying the list and the variant gives up two more shares; `copy` still reads what
    // `transient` wrote.
    list.clear();
    variant.clear();
    QCOMPARE(QString(copy.Suppliers), QStringLiteral("Grasse"));
}

void TestRawMaterial::lastSharerFreesTheBlock()
{
    // A list held in the block shares its data with the probe for exactly as
    // long as the block lives.
    QVector<QString> probe(21, QStringLiteral("remark"));
    {
        RawMaterial first;
        first.RemarkFra = probe;
        // isDetached() is true while a QVector is the only holder of its data. The field's copy is
        // the second holder here, so false means that the block is alive.
        QVERIFY(!probe.isDetached());
        {
            RawMaterial second(first);
            RawMaterial third;
            // The assignment gives up the block `third` was created with and joins the one of
            // `first`. The self-assignment after it must not drop that share.
            third = second;
            third = third;
        }
        QVERIFY(!probe.isDetached()); // others' destruction only lowers the count
        // However the move hands the block over, it must be released exactly once when both
        // records leave this scope.
        RawMaterial moved(std::move(first));
        QVERIFY(!probe.isDetached());
    }
    QVERIFY(probe.isDetached()); // the last release destroyed the values

    // Re-assignment releases the old block.
    RawMaterial holder;
    holder.RemarkFla = probe;
    QVERIFY(!probe.isDetached());
    holder = RawMaterial();
    QVERIFY(probe.isDetached());
}

void TestRawMaterial::copiesAcrossThreads()
{
    // Worker threads copy and drop records that share one block, as the
    // parallel material filter does; the count must come back exactly.
    QVector<QString> probe(21, QStringLiteral("remark"));
    {
        RawMaterial shared;
        shared.RemarkFra = probe;
        shared.Name = "Iso E";
        std::vector<std::thread> workers;
        std::atomic<int> mismatches { 0 };
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([&shared, &mismatches] {
                QList<RawMaterial> kept;
                // Each pass creates two sharers, `copy` and the list's entry, and drops the oldest
                // entry once more than 50 are kept. Four threads thus raise and lower the one
                // count at the same time.
                for (int i = 0; i < 5000; ++i) {
                    RawMaterial copy(shared);
                    if (copy.Name.value() != QLatin1String("Iso E"))
                        ++mismatches;
                    kept.append(copy);
                    if (kept.size() > 50)
                        kept.removeFirst();
                }
            });
        // Joined inside the scope because the threads use `shared` and `mismatches` by reference.
        for (std::thread &worker : workers)
            worker.join();
        QCOMPARE(mismatches.load(), 0);
        QVERIFY(!probe.isDetached());
    }
    // A lost decrement would keep the block alive for good, and the probe would still be sharing
    // its data here.
    QVERIFY(probe.isDetached());
}

void TestRawMaterial::fieldsFollowTheirOwnRecord()
{
    RawMaterial a;
    a.Name = "Neroli";
    RawMaterial b(a);
    // The copy shares values, not field objects: its table must lead to the member of `b` itself.
    QCOMPARE(b.property("Name"), static_cast<AnyProperty *>(&b.Name));
    QVERIFY(b.property("Name") != a.property("Name"));

    RawMaterial other;
    other.Name = "Petitgrain";
    // `b` leaves the block of `a` and joins the one of `other`. Its field objects stay where they
    // are and have to find the new block.
    b = other;
    // The same field object now reads and writes the other block.
    auto *name = b.typedProperty<QString>("Name");
    QCOMPARE(name, &b.Name);
    QCOMPARE(name->get(), QStringLiteral("Petitgrain"));
    *name = "Orange";
    QCOMPARE(QString(other.Name), QStringLiteral("Orange"));
    // `b` no longer shares with `a`, so the write through the field did not reach it.
    QCOMPARE(QString(a.Name), QStringLiteral("Neroli"));

    // A field copied out of a record keeps reading that record.
    Property<QString> held(a.Name);
    // `held` is bound to the record `a`, not to the block that `a` had when the field was copied,
    // so it follows this assignment.
    a = other;
    QCOMPARE(held.get(), QStringLiteral("Orange"));

    // Assigning a field from a field copies only the value.
    RawMaterial c;
    c.Name = a.Name;
    a.Name = "Mandarin";
    QCOMPARE(QString(c.Name), QStringLiteral("Orange"));
}

void TestRawMaterial::cloneIsIndependent()
{
    RawMaterial source;
    source.Name = "Jasmine Absolute";
    source.Id = 42;
    source.Position = 42;
    source.DbId = 42;
    // Spelled out because the clone must come back with true.
    source.Private = false;
    source.StockRef6 = "*J1";
    Odosets j;
    j['J'] = 9;
    source.Class = j;
    source.Perfume = QVector<short>(21, 5);
    source.Suppliers = "Grasse";
    source.CHO = QVector<short> { 1, 2, 3, 4, 5, 6 };
    // A pointer to member names the same field in any record, so one table serves to fill the
    // source here and to check the clone below. The texts are empty by default, so without this
    // step the check would pass even if clone() cleared nothing.
    for (Property<QString> RawMaterial::*field : clearedByClone)
        source.*field = "set";
    // An old date, so that a time between the two clock readings can only have been set by
    // clone().
    source.CreatedNow = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5));
    source.calculateGuid();

    const QDateTime before = QDateTime::currentDateTime();
    RawMaterial clone = source.clone();
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(qint64(clone.Id), qint64(-1));
    QCOMPARE(qint64(clone.Position), qint64(-1));
    QCOMPARE(int(clone.DbId), -1);
    QCOMPARE(bool(clone.Private), true);
    for (Property<QString> RawMaterial::*field : clearedByClone)
        QVERIFY((clone.*field).get().isEmpty());
    QVERIFY(clone.CreatedNow.value() >= before && clone.CreatedNow.value() <= after);

    // Everything else is copied, and the identity matches the source's.
    QCOMPARE(QString(clone.Name), QStringLiteral("Jasmine Absolute"));
    QCOMPARE(QString(clone.Suppliers), QStringLiteral("Grasse"));
    QCOMPARE(clone.Perfume.value(), QVector<short>(21, 5));
    QCOMPARE(clone.CHO.value(), (QVector<short> { 1, 2, 3, 4, 5, 6 }));
    QCOMPARE(clone.Class.value()['J'], 9.0);
    // The texts that make up the identity are among those copied, so the guid is the same. The two
    // records therefore compare equal although their Ids are 42 and -1.
    QCOMPARE(quint32(clone.guid), quint32(source.guid));
    QVERIFY(clone == source);

    // The source is untouched, and writes no longer cross over in either direction.
    QCOMPARE(qint64(source.Id), qint64(42));
    QCOMPARE(QString(source.SKU), QStringLiteral("set"));
    clone.Name = "Changed";
    clone.Perfume = QVector<short>(21, 1);
    // A field answers its value as const, so the profile is taken out, changed and assigned back
    // as a whole.
    Odosets changed = clone.Class;
    changed['A'] = 3;
    clone.Class = changed;
    source.Suppliers = "Elsewhere";
    QCOMPARE(QString(source.Name), QStringLiteral("Jasmine Absolute"));
    QCOMPARE(source.Perfume.value(), QVector<short>(21, 5));
    QCOMPARE(source.Class.value()['A'], 0.0);
    QCOMPARE(QString(clone.Suppliers), QStringLiteral("Grasse"));

    // A copy of the clone shares the clone's block, not the source's.
    RawMaterial copyOfClone = clone;
    copyOfClone.Spare = "x";
    QCOMPARE(QString(clone.Spare), QStringLiteral("x"));
    // The text would show up here if the clone still used the block of the source.
    QVERIFY(QString(source.Spare).isEmpty());
}

void TestRawMaterial::cloneRecomputesStaleGuid()
{
    RawMaterial source;
    source.Name = "Galbanum";
    source.calculateGuid();
    source.Name = "Galbanum Resinoid"; // guid now stale
    const quint32 stale = source.guid;

    // clone() works the identity out from the copied texts, so it does not inherit the stale
    // number, and it leaves the guid of the source as it was.
    RawMaterial clone = source.clone();
    QVERIFY(quint32(clone.guid) != stale);
    QCOMPARE(quint32(source.guid), stale);
    // `fresh` shares the block of `source`, so calculateGuid() below changes source.guid as well.
    // The comparison with `stale` therefore has to come first.
    RawMaterial fresh = source;
    QCOMPARE(quint32(clone.guid), fresh.calculateGuid());

    // An empty record clones into an empty one, still not valid.
    QVERIFY(!RawMaterial().clone().isValid());
}

void TestRawMaterial::movedFromRecordCanBeReused()
{
    RawMaterial a;
    a.Name = "Oakmoss";
    RawMaterial b(std::move(a));
    QCOMPARE(QString(b.Name), QStringLiteral("Oakmoss"));
    // `b` is a new object, so its table must name its own fields and not those of the record it
    // was moved from.
    QCOMPARE(b.property("Name"), static_cast<AnyProperty *>(&b.Name));

    RawMaterial c;
    c.Name = "Labdanum";
    a = c; // the moved-from record is bound again
    QCOMPARE(QString(a.Name), QStringLiteral("Labdanum"));
    a.Name = "Cistus";
    QCOMPARE(QString(c.Name), QStringLiteral("Cistus"));
    // `a` has joined the block of `c`, while `b` keeps the one it took over, so neither later
    // write reached it.
    QCOMPARE(QString(b.Name), QStringLiteral("Oakmoss"));

    // Moving from a temporary and assigning a temporary.
    RawMaterial d(std::move(RawMaterial(c)));
    QCOMPARE(QString(d.Name), QStringLiteral("Cistus"));
    b = RawMaterial();
    QVERIFY(QString(b.Name).isEmpty());

    // A moved-from record can simply be destroyed.
    {
        // Locals are destroyed in reverse order, so `f` goes first and the moved-from `e` last.
        RawMaterial e;
        RawMaterial f(std::move(e));
        Q_UNUSED(f);
    }
}

void TestRawMaterial::containersKeepFieldsBound()
{
    // Growing containers must construct records, never copy their bytes: a
    // field holds its record's address and the table holds the field's.
    QVector<RawMaterial> vector;
    QList<RawMaterial> list;
    for (int i = 0; i < 200; ++i) {
        RawMaterial m;
        m.Id = i;
        vector.append(m);
        list.append(m);
        // Inserting at the front shifts the other records in each round. At the end the front half
        // counts down from 199 to 0 and the back half up from 0 to 199, so the indexes 199 - i and
        // 200 + i both hold Id i.
        vector.insert(0, m);
    }
    for (int i = 0; i < 200; ++i) {
        RawMaterial &v = vector[200 + i];
        QCOMPARE(qint64(vector[199 - i].Id), qint64(i));
        QCOMPARE(qint64(v.Id), qint64(i));
        QCOMPARE(v.typedProperty<qint64>("Id"), &v.Id);
        v.Hidden = true; // writes through the relocated record's own fields
        // The entries in the vector and in the list were copied from the same `m`, so a write
        // through one shows in the other.
        QCOMPARE(bool(list[i].Hidden), true);
        QCOMPARE(list[i].typedProperty<qint64>("Id"), &list[i].Id);
    }

    const int id = QMetaType::type("RawMaterial");
    // Qt containers may relocate a movable type by copying its bytes, which would leave the fields
    // with the address of the old record.
    QVERIFY(!(QMetaType::typeFlags(id) & QMetaType::MovableType));
}

void TestRawMaterial::equality_data()
{
    QTest::addColumn<quint32>("guidA");
    QTest::addColumn<qint64>("idA");
    QTest::addColumn<quint32>("guidB");
    QTest::addColumn<qint64>("idB");
    QTest::addColumn<bool>("equal");

    // QtTest insists on the exact type of the column, hence 7u for a quint32 and the qint64
    // conversions.
    QTest::newRow("same guid, other Id") << 7u << qint64(1) << 7u << qint64(2) << true;
    QTest::newRow("other guid, same Id") << 7u << qint64(1) << 8u << qint64(1) << false;
    // The guids decide only if neither is 0. Here the 0 makes the comparison fall back to the Ids,
    // and 5 equals 5.
    QTest::newRow("guid 0 on one side, same Id") << 0u << qint64(5) << 9u << qint64(5) << true;
    QTest::newRow("guid 0 on one side, other Id") << 9u << qint64(5) << 0u << qint64(6) << false;
    QTest::newRow("two empty records") << 0u << qint64(-1) << 0u << qint64(-1) << true;
}

void TestRawMaterial::equality()
{
    QFETCH(quint32, guidA);
    QFETCH(qint64, idA);
    QFETCH(quint32, guidB);
    QFETCH(qint64, idB);
    QFETCH(bool, equal);

    RawMaterial a;
    a.guid = guidA;
    a.Id = idA;
    RawMaterial b;
    b.guid = guidB;
    b.Id = idB;
    QCOMPARE(a == b, equal);
    // Asked in both directions, because the guid of 0 may be on either side.
    QCOMPARE(b == a, equal);
    QCOMPARE(a != b, !equal);
}

void TestRawMaterial::hashTables()
{
    RawMaterial keyed;
    keyed.guid = 0x12345678u;
    keyed.Id = 5;
    // The seed is mixed in by XOR, so records with equal guids hash alike under any one seed.
    QCOMPARE(qHash(keyed, 0xFFu), 0x12345678u ^ 0xFFu);

    QHash<RawMaterial, int> table;
    table.insert(keyed, 1);

    RawMaterial sameGuid;
    sameGuid.guid = 0x12345678u;
    sameGuid.Id = 99;
    QCOMPARE(table.value(sameGuid, -1), 1);

    // Equal by Id, yet hashed by guid: not found through each other.
    RawMaterial noGuid;
    noGuid.Id = 5;
    QVERIFY(noGuid == keyed);
    // The hashes come from the guids 0 and 0x12345678, and QHash compares hashes before it tries
    // ==. A record used as a key needs its guid first, and the guid must not change while it is in
    // the table.
    QVERIFY(!table.contains(noGuid));

    table.insert(noGuid, 2);
    RawMaterial noGuidSameId;
    noGuidSameId.Id = 5;
    QCOMPARE(table.value(noGuidSameId, -1), 2);
    RawMaterial noGuidOtherId;
    noGuidOtherId.Id = 6;
    // This one has the hash 0 of `noGuid`, so here == decides, and Id 6 is not 5.
    QVERIFY(!table.contains(noGuidOtherId));
}

void TestRawMaterial::solution_data()
{
    QTest::addColumn<int>("soluteRec");
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("diluentRec");
    QTest::addColumn<qint64>("solute");
    QTest::addColumn<double>("expectedPercent");
    QTest::addColumn<qint64>("diluent");

    // With neither a solute nor a diluent the stored 5.0 is ignored and the share is 100 percent.
    // One of the two is enough to make the stored percentage count, as the next rows show.
    QTest::newRow("no dilution") << 0 << 5.0 << 0 << qint64(0) << 100.0 << qint64(0);
    QTest::newRow("solute only") << 12 << 5.0 << 0 << qint64(12) << 5.0 << qint64(0);
    QTest::newRow("diluent only") << 0 << 5.0 << 7 << qint64(0) << 5.0 << qint64(7);
    QTest::newRow("both") << 12 << 10.0 << 7 << qint64(12) << 10.0 << qint64(7);
    // 2147483647 is the largest 32-bit int and must arrive unchanged in the wider qint64.
    QTest::newRow("large number") << 2147483647 << 1.0 << 3 << qint64(2147483647) << 1.0
                                  << qint64(3);
}

void TestRawMaterial::solution()
{
    QFETCH(int, soluteRec);
    QFETCH(double, percent);
    QFETCH(int, diluentRec);

    RawMaterial m;
    m.SoluteRec = soluteRec;
    m.SolutePercent = percent;
    m.DiluentRec = diluentRec;
    // The parts come in the order solute, percentage, diluent. QTEST compares each with the column
    // it names in the current row.
    const auto [solute, share, diluent] = m.solution();
    QTEST(solute, "solute");
    QTEST(share, "expectedPercent");
    QTEST(diluent, "diluent");
}

void TestRawMaterial::applicationNames()
{
    RawMaterial m;
    // The score lists are longer than the tables: the tail entries exist but
    // name no application.
    QVERIFY(m.Perfume.value().size() > RawMaterial::PerfumeApplicationCount);
    QVERIFY(m.Flavour.value().size() > RawMaterial::FlavourApplicationCount);
    QCOMPARE(RawMaterial::perfumeApplicationName(0), QStringLiteral("alcoholic perfume"));
    QCOMPARE(RawMaterial::perfumeApplicationName(19), QStringLiteral("joss sticks and incense"));
    // Perfume names end at index 19 and flavour names at 13. An index outside the table, negative
    // ones included, answers an empty text.
    QVERIFY(RawMaterial::perfumeApplicationName(20).isEmpty());
    QVERIFY(RawMaterial::perfumeApplicationName(-1).isEmpty());
    QCOMPARE(RawMaterial::flavourApplicationName(13), QStringLiteral("tobacco"));
    QVERIFY(RawMaterial::flavourApplicationName(14).isEmpty());
}

void TestRawMaterial::metaTypes()
{
    // QMetaType::type answers UnknownType for a name that is not registered. The id itself is
    // assigned at run time, so it is compared with qMetaTypeId and not with a number.
    const int materialType = QMetaType::type("RawMaterial");
    QVERIFY(materialType != QMetaType::UnknownType);
    QCOMPARE(materialType, qMetaTypeId<RawMaterial>());
    const QMetaType::TypeFlags flags = QMetaType::typeFlags(materialType);
    // Copies are counted, so Qt has to run the constructor and the destructor for each record it
    // creates or drops.
    QVERIFY(flags & QMetaType::NeedsConstruction);
    QVERIFY(flags & QMetaType::NeedsDestruction);
    QVERIFY(!(flags & QMetaType::MovableType));

    const int orderType = QMetaType::type("RawMaterial::Order");
    QCOMPARE(orderType, qMetaTypeId<RawMaterial::Order>());

    // 0xFFFFFFFF would come back negative from a path through a signed int.
    const RawMaterial::Order order { 3u, 0xFFFFFFFFu, 1u };
    const QVariant variant = QVariant::fromValue(order);
    // These conversions let generic code walk an order element by element without knowing its
    // type.
    QVERIFY(variant.canConvert<QVariantList>());
    QList<quint32> read;
    for (const QVariant &element : variant.value<QSequentialIterable>())
        read.append(element.value<quint32>());
    QCOMPARE(read, (QList<quint32> { 3u, 0xFFFFFFFFu, 1u }));
}

void TestRawMaterial::orderStreamsAsVariant()
{
    const RawMaterial::Order order { 128315906u, 0u, 0x80000000u };
    QByteArray bytes;
    {
        // The stream gets a scope of its own, so that it is gone before `bytes` is read.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_6);
        out << QVariant::fromValue(order);
        QCOMPARE(out.status(), QDataStream::Ok);
    }
    QDataStream in(bytes);
    // The stream format of a QVariant depends on the version, so reader and writer have to agree
    // on it.
    in.setVersion(QDataStream::Qt_5_6);
    QVariant back;
    in >> back;
    QCOMPARE(in.status(), QDataStream::Ok);
    // The variant must come back as the registered Order type, not merely as something that
    // converts to it.
    QCOMPARE(back.userType(), qMetaTypeId<RawMaterial::Order>());
    QCOMPARE(back.value<RawMaterial::Order>(), order);
}

void TestRawMaterial::orderStreamsIdentitiesZeroExtended()
{
    const RawMaterial::Order order { 5u, 0u, 0x90000001u };
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_6);
        out << order;
    }
    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        // The expected form is a 32-bit count and one 64-bit word for each identity, 4 + 3 * 8 =
        // 28 bytes. 0x90000001 has its top bit set, so widening it as a signed number would fill
        // the upper half with ones.
        out << qint32(3) << quint64(5) << quint64(0) << quint64(0x90000001u);
    }
    QCOMPARE(bytes, expected);

    // A wider identity keeps its low 32 bits.
    QByteArray wide;
    {
        QDataStream out(&wide, QIODevice::WriteOnly);
        // 0x100000007 is 2^32 + 7 and is cut down to 7, while 0xFFFFFFFF just fits and stays
        // whole.
        out << qint32(2) << quint64(0x100000007ull) << quint64(0xFFFFFFFFull);
    }
    QDataStream in(wide);
    RawMaterial::Order back;
    in >> back;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(back, (RawMaterial::Order { 7u, 0xFFFFFFFFu }));

    // A property variant names the type, not the plain vector.
    QCOMPARE(QVariant::fromValue(order).typeName(), "RawMaterial::Order");
    // Order has to be a type of its own: as a mere alias of the vector it would share the vector's
    // id.
    QVERIFY(qMetaTypeId<RawMaterial::Order>() != qMetaTypeId<QVector<RawMaterial::GUID>>());
}

void TestRawMaterial::orderRoundTripsThroughUndoHistory()
{
    // The class is registered before the stack is used, since the history file is read back into
    // objects of it further down.
    UndoCommand::registerType<SortMaterials>();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString history = dir.filePath("HISTORY.DAT");

    // The orders and the second anchor include numbers with the top bit set, which would show a
    // signed conversion on the way through the file.
    const RawMaterial::Order start { 11u, 22u, 0xFFFFFFFEu };
    const RawMaterial::Order sorted { 0xFFFFFFFEu, 11u, 22u };
    const RawMaterial::Order reversed { 22u, 11u, 0xFFFFFFFEu };
    {
        UndoStack stack(nullptr, 10);
        stack.setFileName(history);
        SortMaterials::rows = start;
        stack.push(new SortMaterials(start, sorted, 22u));
        stack.push(new SortMaterials(sorted, reversed, 0x80000001u));
        stack.undo();
        // Undoing the second command restores its old order, which is the result of the first.
        QCOMPARE(SortMaterials::rows, sorted);

        stack.setFileName(dir.filePath("other.dat"));
        // The rows are back at the start, so changing the file name has undone the first command
        // as well.
        QCOMPARE(SortMaterials::rows, start);
    }

    // This stack is created after the first one is gone, so the commands can reach it through the
    // file alone.
    UndoStack stack(nullptr, 10);
    stack.setFileName(history);
    stack.restore();
    QCOMPARE(stack.count(), 2);
    // The index names the last command done, counted from 0. Both commands are back, the first one
    // done and the second still undone, which is why the rows stand at `sorted`.
    QCOMPARE(stack.index(), 0);
    QCOMPARE(SortMaterials::rows, sorted);

    const UndoCommand *second = stack.command(1);
    // A pointer to the base class is enough from here on: the meta-object gives the real class,
    // and property() reads its data by name.
    QCOMPARE(second->metaObject()->className(), "SortMaterials");
    QCOMPARE(second->property("OldOrder").value<RawMaterial::Order>(), sorted);
    QCOMPARE(second->property("NewOrder").value<RawMaterial::Order>(), reversed);
    QCOMPARE(second->property("Anchor").value<RawMaterial::GUID>(), 0x80000001u);
    // The restored command must work and not just hold its data: redo() takes the rows from
    // `sorted` to `reversed`.
    stack.redo();
    QCOMPARE(SortMaterials::rows, reversed);
}

// Q_OBJECT classes declared in a source file need their moc output included in it, after the
// classes; that is the include below.
BRELVIK_TEST_MAIN(TestRawMaterial)
#include "tst_rawmaterial.moc"
