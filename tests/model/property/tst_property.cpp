/*
 * Checks how record fields made from Property<T> read, write, copy and register, and how a
 * PropertiesOwner finds them by name. Sample binds fields with closures that enter themselves in
 * the owner's table; Compact uses static accessors and a static layout; CompactPlus puts
 * registrations on top of a layout. checkField runs one sequence of look-ups, writes and copies
 * for each value type, and the slots of TestProperty cover what the two ways of binding add to
 * that. Values live apart from the fields, so a test can write through one path and read through
 * another.
 */
#include "MaterialPair.h"
#include "Odosets.h"
#include "Property.h"

#include "TestEnvironment.h"

#include <QDateTime>
#include <QList>
#include <QVector>
#include <QtTest>

#include <atomic>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

// Bind a field to a member of the record that owns it.
#define FIELD(Type, name)                                                                          \
    Property<Type> name                                                                            \
    {                                                                                              \
        m_properties, QStringLiteral(#name), [this](const Type &value) { m_##name = value; },      \
            [this]() -> const Type & { return m_##name; }                                          \
    }

// A small record with one field of every value type records use. Its copy
// constructor copies the values and builds fresh fields bound to itself.
class Sample : public PropertiesOwner
{
public:
    Sample() = default;
    // The public fields are left out of the list on purpose, so their own initialisers run and
    // capture this object. A copied field would keep the closures of `other` and write into the
    // source. A value added to the class must be added here as well, or copies take its default.
    Sample(const Sample &other)
        : PropertiesOwner(other)
        , m_Profile(other.m_Profile)
        , m_Lines(other.m_Lines)
        , m_Name(other.m_Name)
        , m_Synonyms(other.m_Synonyms)
        , m_Scores(other.m_Scores)
        , m_Created(other.m_Created)
        , m_Hidden(other.m_Hidden)
        , m_Letter(other.m_Letter)
        , m_Price(other.m_Price)
        , m_Rating(other.m_Rating)
        , m_Guid(other.m_Guid)
        , m_Life(other.m_Life)
        , m_Id(other.m_Id)
        , m_Code(other.m_Code)
    {
    }

private:
    // Declared ahead of the fields, so the values are constructed before the closures that refer
    // to them and destroyed after them.
    Odosets m_Profile;
    QList<MaterialPair> m_Lines;
    QString m_Name;
    QVector<QString> m_Synonyms;
    QVector<short> m_Scores;
    QDateTime m_Created;
    bool m_Hidden = false;
    char m_Letter = ' ';
    double m_Price = 0.0;
    int m_Rating = 0;
    quint32 m_Guid = 0;
    short m_Life = 0;
    long long m_Id = -1;
    QString m_Code;

public:
    // The second argument gives both the key and the storage: FIELD(int, Rating) registers
    // "Rating" and reads m_Rating. A type with a comma outside parentheses would be split by the
    // preprocessor and cannot be passed.
    FIELD(Odosets, Profile);
    FIELD(QList<MaterialPair>, Lines);
    FIELD(QString, Name);
    FIELD(QVector<QString>, Synonyms);
    FIELD(QVector<short>, Scores);
    FIELD(QDateTime, Created);
    FIELD(bool, Hidden);
    FIELD(char, Letter);
    FIELD(double, Price);
    FIELD(int, Rating);
    FIELD(quint32, Guid);
    FIELD(short, Life);
    FIELD(long long, Id);
    // Upper-cases what it is given, so a write answers what was stored, not what was passed.
    Property<QString> Code { m_properties, QStringLiteral("Code"),
                             [this](const QString &value) { m_Code = value.toUpper(); },
                             [this]() -> const QString & { return m_Code; } };
};

// A record bound the compact way: each field holds the record's address and a
// static binding, and a static layout names the fields.
class Compact : public PropertiesOwner
{
public:
    // The base is constructed before Name and Price exist. That works because the layout holds
    // functions that find a field in an owner, not the addresses of fields.
    Compact()
        : PropertiesOwner(layout())
        , Name(this, nameAccess)
        , Price(this, priceAccess)
    {
    }
    // Copies the values; the fields are its own.
    Compact(const Compact &other)
        : PropertiesOwner(layout())
        , Name(this, nameAccess)
        , Price(this, priceAccess)
        , m_name(other.m_name)
        , m_price(other.m_price)
    {
    }
    // Name and Price hold the address of their own record, so neither they nor the base part are
    // assigned; only the values change.
    Compact &operator=(const Compact &other)
    {
        m_name = other.m_name;
        m_price = other.m_price;
        return *this;
    }

    // Members are initialised in declaration order, so these fields come to life before m_name and
    // m_price. An initialiser must not read a value through them.
    Property<QString> Name;
    Property<double> Price;

private:
    // The record arrives as an untyped pointer, so the address a field was built with must be that
    // of a Compact. Answering a reference lets a caller see the stored text itself.
    static const QString &getName(const void *r) { return static_cast<const Compact *>(r)->m_name; }
    // Trims what it is given, so a write answers what was stored.
    static void setName(void *r, const QString &v)
    {
        // trimmed() works on the ends only: "  Rose " is stored as "Rose", while a space between
        // two words stays.
        static_cast<Compact *>(r)->m_name = v.trimmed();
    }
    static const double &getPrice(const void *r)
    {
        return static_cast<const Compact *>(r)->m_price;
    }
    static void setPrice(void *r, const double &v) { static_cast<Compact *>(r)->m_price = v; }
    // One constant serves all Compact objects, since the functions receive the record as an
    // argument. compactFields expects typeName() to answer the name of this typeid.
    static constexpr PropertyAccess<QString> nameAccess {
        { &typeid(QString) }, &getName, &setName, nullptr, nullptr
    };
    static constexpr PropertyAccess<double> priceAccess {
        { &typeid(double) }, &getPrice, &setPrice, nullptr, nullptr
    };
    // The table is filled on the first call and shared by later ones; C++ runs the initialisation
    // of a local static once, even if several threads arrive together.
    static const PropertyLayout &layout()
    {
        static const PropertyLayout fields = [] {
            PropertyLayout l;
            // The cast down holds because this private layout is passed on by Compact's
            // constructors alone, so `o` is the base of a Compact or of a class derived from it.
            l.add(QStringLiteral("Name"), [](PropertiesOwner *o) -> AnyProperty * {
                return &static_cast<Compact *>(o)->Name;
            });
            l.add(QStringLiteral("Price"), [](PropertiesOwner *o) -> AnyProperty * {
                return &static_cast<Compact *>(o)->Price;
            });
            return l;
        }();
        return fields;
    }

    QString m_name;
    double m_price = 0.0;
};

// A record that registers two fields by name on top of the layout, one of
// them under a name the layout already has.
class CompactPlus : public Compact
{
public:
    // Storage of the two fields below. Writing Shadow changes `shadow` and leaves the private
    // m_name of Compact alone.
    QString extra;
    QString shadow;
    Property<QString> Extra { m_properties, QStringLiteral("Extra"),
                              [this](const QString &v) { extra = v; },
                              [this]() -> const QString & { return extra; } };
    // Takes the key that the layout gives to Compact::Name. Look-up by "Name" must then answer
    // this field, while the member record.Name still reaches the other one.
    Property<QString> Shadow { m_properties, QStringLiteral("Name"),
                               [this](const QString &v) { shadow = v; },
                               [this]() -> const QString & { return shadow; } };
};

// Profiles count as equal when their texts are equal.
bool sameValue(const Odosets &a, const Odosets &b)
{
    return a.toString() == b.toString();
}
// Compares the amounts in order and ignores the materials, so two lists with different materials
// but equal amounts pass as the same.
bool sameValue(const QList<MaterialPair> &a, const QList<MaterialPair> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).amount != b.at(i).amount)
            return false;
    }
    return true;
}
// The plain functions above win over this template for an equally good match, so profiles and
// lists of pairs do not reach the == below. They must stay declared ahead of checkField, which
// looks the name up where it is defined.
template<typename T> bool sameValue(const T &a, const T &b)
{
    return a == b;
}

// Look-up by name, reading, writing, a copy's binding and field-to-field
// assignment for one field of type T. `first` and `second` must differ.
template<typename T>
void checkField(const char *name, Property<T> Sample::*member, const T &first, const T &second)
{
    Sample record;
    Sample other;
    // Selecting the field by a pointer to member gives its real address, which the look-ups by
    // name can then be compared with.
    Property<T> &field = record.*member;

    // Found by its exact name, as its own type only.
    AnyProperty *found = record.property(QLatin1String(name));
    QVERIFY2(found == &field, name);
    QVERIFY2(record.typedProperty<T>(QLatin1String(name)) == &field, name);
    // Only the presence of a type name is asked for here; compactFields compares the text.
    QVERIFY2(found->typeName() != nullptr && *found->typeName() != '\0', name);

    // Assignment answers the stored value and reads back through the getter.
    const T &stored = (field = first);
    // The addresses agree only if the assignment answers a reference to the value the getter
    // refers to. A returned temporary would fail here.
    QVERIFY2(&stored == &static_cast<const T &>(field), name);
    QVERIFY2(sameValue(static_cast<const T &>(field), first), name);

    // A copy of the field stays bound to the record.
    Property<T> copy(field);
    // Written through the field and read through the copy, then the other way round, which shows
    // one storage behind both.
    field = second;
    QVERIFY2(sameValue(static_cast<const T &>(copy), second), name);
    copy = first;
    QVERIFY2(sameValue(static_cast<const T &>(field), first), name);
    // Making the copy must not have registered it: the name still leads to the record's own field.
    QVERIFY2(record.property(QLatin1String(name)) == &field, name);

    // Field from field copies the value only.
    Property<T> &target = other.*member;
    // Both sides have the same type, so this could just as well copy the binding. The later write
    // of `second` to the source, with `first` still in the target, rules that out.
    target = field;
    QVERIFY2(sameValue(static_cast<const T &>(target), first), name);
    field = second;
    QVERIFY2(sameValue(static_cast<const T &>(target), first), name);
    QVERIFY2(sameValue(static_cast<const T &>(field), second), name);
}

} // namespace

class TestProperty : public QObject
{
    Q_OBJECT

private slots:
    void everyValueType()
    {
        Odosets rose;
        rose['R'] = 80;
        Odosets citrus;
        citrus['C'] = 60;
        MaterialPair line;
        line.amount = 2.5;

        checkField<Odosets>("Profile", &Sample::Profile, rose, citrus);
        checkField<QList<MaterialPair>>("Lines", &Sample::Lines, { line },
                                        { MaterialPair(RawMaterial(), 7.0), line });
        checkField<QString>("Name", &Sample::Name, QStringLiteral("Rose"), QStringLiteral("Iris"));
        checkField<QVector<QString>>("Synonyms", &Sample::Synonyms, { "a", "b" }, { "c" });
        checkField<QVector<short>>("Scores", &Sample::Scores, { 1, 2 }, { 3 });
        checkField<QDateTime>("Created", &Sample::Created,
                              QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC),
                              QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
        // true comes first, so that the first write differs from the default false.
        checkField<bool>("Hidden", &Sample::Hidden, true, false);
        checkField<char>("Letter", &Sample::Letter, 'A', 'Z');
        checkField<double>("Price", &Sample::Price, 12.5, -0.25);
        checkField<int>("Rating", &Sample::Rating, 3, -7);
        // A value passed through a narrower type would come back changed: 0xdeadbeef exceeds a
        // signed 32-bit int, -300 does not fit in a byte, 32767 is the largest short, and
        // 9000000000 needs more than 32 bits.
        checkField<quint32>("Guid", &Sample::Guid, 0xdeadbeefu, 1u);
        checkField<short>("Life", &Sample::Life, short(-300), short(32767));
        checkField<long long>("Id", &Sample::Id, 100001LL, 9000000000LL);
    }

    void lookUpIsExactAndTyped()
    {
        Sample record;
        // 13 FIELD lines and the separate Code field make 14 names.
        QCOMPARE(record.properties().size(), 14);
        QVERIFY(record.property(QStringLiteral("Name")) == &record.Name);
        QVERIFY(record.property(QStringLiteral("name")) == nullptr);
        QVERIFY(record.property(QStringLiteral("Name ")) == nullptr);
        QVERIFY(record.property(QString()) == nullptr);
        QVERIFY(record.typedProperty<int>(QStringLiteral("Name")) == nullptr);
        // The type must match exactly: an int field is not handed out as long long, although its
        // value would convert.
        QVERIFY(record.typedProperty<long long>(QStringLiteral("Rating")) == nullptr);
        QVERIFY(record.typedProperty<int>(QStringLiteral("Rating")) == &record.Rating);
        QVERIFY(record.typedProperty<quint32>(QStringLiteral("Guid")) == &record.Guid);
    }

    void secondRegistrationReplacesTheFirst()
    {
        Sample record;
        QString spare;
        // The closures capture `spare` by reference, so it is declared first and outlives them.
        // The const_cast is needed because properties() answers a const table and registering
        // changes it.
        Property<QString> replacement(
            const_cast<PropertyTable &>(record.properties()), QStringLiteral("Name"),
            [&spare](const QString &value) { spare = value; },
            [&spare]() -> const QString & { return spare; });
        QVERIFY(record.property(QStringLiteral("Name")) == &replacement);
        QCOMPARE(record.properties().size(), 14);
        *record.typedProperty<QString>(QStringLiteral("Name")) = QStringLiteral("Musk");
        QCOMPARE(spare, QStringLiteral("Musk"));
        // Losing its entry in the table does not unbind the old field: it still reads m_Name,
        // which the write by name never touched.
        QCOMPARE(record.Name.get(), QString());
    }

    void assignmentAnswersTheStoredValue()
    {
        Sample record;
        // The expression yields what the getter reads after the setter has run: "ab-12" goes in
        // and "AB-12" comes out.
        const QString answer = (record.Code = QStringLiteral("ab-12"));
        QCOMPARE(answer, QStringLiteral("AB-12"));
        Sample other;
        other.Name = QStringLiteral("xy");
        // Assignment from another field goes through the target's setter too, so "xy" is
        // upper-cased on arrival.
        const QString copied = (record.Code = other.Name);
        QCOMPARE(copied, QStringLiteral("XY"));
    }

    void copiedRecordGetsFieldsOfItsOwn()
    {
        Sample record;
        record.Name = QStringLiteral("Rose");
        record.Price = 4.5;
        // The copy is const, which also requires look-ups and getters to work on a const record.
        const Sample copy(record);
        QCOMPARE(copy.Name.get(), QStringLiteral("Rose"));
        QCOMPARE(double(copy.Price), 4.5);
        QVERIFY(copy.property(QStringLiteral("Name")) == &copy.Name);
        QVERIFY(record.property(QStringLiteral("Name")) == &record.Name);
        QCOMPARE(copy.properties().size(), 14);

        record.Name = QStringLiteral("Iris");
        QCOMPARE(copy.Name.get(), QStringLiteral("Rose"));

        // Assigning records leaves each one's table pointing at its own fields.
        Sample assigned;
        // The cast selects the assignment of the base alone, the part that owns the table, so no
        // value of `record` is carried over.
        static_cast<PropertiesOwner &>(assigned) = record;
        QVERIFY(assigned.property(QStringLiteral("Name")) == &assigned.Name);
    }

    void textOperations()
    {
        Sample record;
        record.Name = QStringLiteral("Rose Absolute");
        QCOMPARE(record.Name.at(0), QChar('R'));
        QCOMPARE(record.Name.get(), QStringLiteral("Rose Absolute"));
        QCOMPARE(record.Name.left(4), QStringLiteral("Rose"));
        // Asking for 99 characters of a text of 13 answers the whole text, as QString does.
        QCOMPARE(record.Name.left(99), QStringLiteral("Rose Absolute"));
        QCOMPARE(record.Name.midRef(5, 3).toString(), QStringLiteral("Abs"));
        QCOMPARE(record.Name.midRef(5).toString(), QStringLiteral("Absolute"));
        // A view that starts past the end is empty.
        QVERIFY(record.Name.midRef(50, 2).isEmpty());
        QVERIFY(record.Name.contains(QStringLiteral("Abs")));
        QVERIFY(!record.Name.contains(QStringLiteral("abs")));
        QVERIFY(record.Name.contains(QStringLiteral("abs"), Qt::CaseInsensitive));
        QVERIFY(record.Name.contains(QString()));

        // A view reads the stored text itself.
        const QStringRef view = record.Name.midRef(0, 4);
        // A QStringRef does not own its text. Equal addresses show that it refers to the record's
        // storage and not to a temporary; it must not be used after that text changes.
        QCOMPARE(view.string(), &static_cast<const QString &>(record.Name));

        // Reading as a plain text in ordinary expressions.
        QVERIFY(record.Name == QStringLiteral("Rose Absolute"));
        const QString joined = record.Name + QStringLiteral("!");
        QCOMPARE(joined, QStringLiteral("Rose Absolute!"));

        record.Synonyms = QVector<QString> { QStringLiteral("a"), QStringLiteral("b") };
        const QString second = record.Synonyms.at(1);
        QCOMPARE(second, QStringLiteral("b"));
    }

    void compactFields()
    {
        Compact record;
        QVERIFY(record.typedProperty<QString>(QStringLiteral("Name")) == &record.Name);
        QVERIFY(record.typedProperty<double>(QStringLiteral("Name")) == nullptr);
        QVERIFY(record.property(QStringLiteral("name")) == nullptr);
        QCOMPARE(QByteArray(record.Name.typeName()), QByteArray(typeid(QString).name()));

        const QString &stored = (record.Name = QStringLiteral("  Rose "));
        QCOMPARE(stored, QStringLiteral("Rose"));
        // Both references lead to m_name, so the answer is the trimmed text and not the argument.
        QVERIFY(&stored == &static_cast<const QString &>(record.Name));
        QVERIFY(record.Name.contains(QStringLiteral("os")));

        // A copied field reads and writes the record it came from.
        Property<QString> held(record.Name);
        record.Name = QStringLiteral("Iris");
        QCOMPARE(held.get(), QStringLiteral("Iris"));
        held = QStringLiteral("Musk");
        QCOMPARE(record.Name.get(), QStringLiteral("Musk"));

        // Field from field copies the value only, through the target's binding.
        Compact other;
        other.Name = record.Name;
        record.Name = QStringLiteral("Oud");
        QCOMPARE(other.Name.get(), QStringLiteral("Musk"));

        // A copied record has fields of its own, before and after either table is built.
        record.Price = 2.5;
        // `copy` is made before record.properties() is first called and `later` after it, so a
        // table carried over from the source would show up in the checks on `later`.
        const Compact copy(record);
        QVERIFY(copy.property(QStringLiteral("Name")) == &copy.Name);
        QCOMPARE(record.properties().size(), 2);
        Compact later(record);
        QCOMPARE(later.properties().size(), 2);
        QVERIFY(later.properties().value(QStringLiteral("Price")) == &later.Price);
        QCOMPARE(double(later.Price), 2.5);
        QVERIFY(record.properties().value(QStringLiteral("Price")) == &record.Price);
        later.Price = 3.0;
        QCOMPARE(double(record.Price), 2.5);
    }

    void compactTableAnswersAsTheLayout()
    {
        Compact record;
        // Asked before properties() has been called, to be compared with the entry the table holds
        // afterwards.
        AnyProperty *before = record.property(QStringLiteral("Price"));
        const PropertyTable &table = record.properties();
        QCOMPARE(table.size(), 2);
        QVERIFY(table.value(QStringLiteral("Price")) == before);
        QVERIFY(record.property(QStringLiteral("Price")) == &record.Price);
        QVERIFY(&record.properties() == &table);

        // Assigning records leaves each one's table pointing at its own fields.
        Compact other;
        // `record` has its table by now and `other` has not asked for one. An assignment that
        // copied the table would lead the names of `other` to the fields of `record`.
        other = record;
        QVERIFY(other.property(QStringLiteral("Name")) == &other.Name);
        QVERIFY(other.properties().value(QStringLiteral("Name")) == &other.Name);
        QVERIFY(record.properties().value(QStringLiteral("Name")) == &record.Name);
    }

    void registrationsWinOverTheLayout()
    {
        CompactPlus record;
        QVERIFY(record.property(QStringLiteral("Name")) == &record.Shadow);
        QVERIFY(record.property(QStringLiteral("Extra")) == &record.Extra);
        QVERIFY(record.property(QStringLiteral("Price")) == &record.Price);
        // Three names: Extra, Price, and the Name that Shadow took over.
        QCOMPARE(record.properties().size(), 3);
        // The same look-up again, now that the table exists; the ones above ran before it was
        // requested.
        QVERIFY(record.property(QStringLiteral("Name")) == &record.Shadow);
        QVERIFY(record.properties().value(QStringLiteral("Name")) == &record.Shadow);

        // A registration once the table exists replaces the entry in it.
        double spare = 0.0;
        Property<double> replacement(
            const_cast<PropertyTable &>(record.properties()), QStringLiteral("Price"),
            [&spare](const double &v) { spare = v; },
            [&spare]() -> const double & { return spare; });
        QVERIFY(record.property(QStringLiteral("Price")) == &replacement);
        QCOMPARE(record.properties().size(), 3);
        *record.typedProperty<double>(QStringLiteral("Price")) = 7.5;
        QCOMPARE(spare, 7.5);
        // 7.5 went to `spare` through the replacement, so the value behind the member Price is
        // still 0.0.
        QCOMPARE(double(record.Price), 0.0);
    }

    void compactTableBuiltOnceAcrossThreads()
    {
        // Several threads ask a fresh record for its fields at the same time;
        // they must all get the one table, naming this record's own fields.
        for (int round = 0; round < 50; ++round) {
            // A table can be built for the first time only once per record, so each round needs a
            // new record to give the threads another chance to collide.
            Compact record;
            // QVERIFY inside a thread would only return from the lambda, so the threads count
            // failures and the test function checks the sum.
            std::atomic<int> wrong { 0 };
            // Sized beforehand, so that each thread writes an element of its own. Appending from
            // the threads would be a data race.
            std::vector<const PropertyTable *> seen(4, nullptr);
            std::vector<std::thread> readers;
            // `t` is captured by value because the loop changes it while the threads run.
            for (int t = 0; t < 4; ++t)
                readers.emplace_back([&record, &wrong, &seen, t] {
                    // Looking up by name both before and after asking for the table lets a thread
                    // meet it absent, under construction or complete.
                    if (record.property(QStringLiteral("Price")) != &record.Price)
                        ++wrong;
                    seen[t] = &record.properties();
                    if (record.property(QStringLiteral("Name")) != &record.Name)
                        ++wrong;
                });
            // The results may be read only after the joins, and destroying a thread that is still
            // joinable would end the program.
            for (std::thread &reader : readers)
                reader.join();
            QCOMPARE(wrong.load(), 0);
            for (const PropertyTable *table : seen)
                QVERIFY(table == &record.properties());
            QCOMPARE(record.properties().size(), 2);
        }
    }

    void debugOutput()
    {
        Sample record;
        record.Name = QStringLiteral("Say \"rose\"");
        record.Id = 9000000001LL;
        QString text;
        // QDebug quotes and escapes a text and puts a space after each item, which accounts for
        // the one at the end. A field must print as its value would, and must obey noquote() and
        // nospace() below.
        QDebug(&text) << record.Name << record.Id;
        QCOMPARE(text, QStringLiteral("\"Say \\\"rose\\\"\" 9000000001 "));
        text.clear();
        QDebug(&text).noquote().nospace() << record.Name << record.Id;
        QCOMPARE(text, QStringLiteral("Say \"rose\"9000000001"));
    }
};

BRELVIK_TEST_MAIN(TestProperty)
#include "tst_property.moc"
