/*
 * Presents two shared blocks, the header block and the lines block, as one record of named
 * properties. Each property gets this record and a set of access functions, so a read or write
 * goes through the record to whichever block holds the field. Copying or assigning a formula
 * shares the blocks while the properties stay bound to their own record. The property list is one
 * macro because every constructor that does not delegate must bind the same fields.
 */
#include "Formula.h"

#include "FormulaMarkers.h"

#include <QLocale>

namespace {
// Counted in QString characters (UTF-16 units), not bytes.
const int maxNameLength = 18;
}

// Every property reads and writes its field in place, in the header block of
// `header` or in the lines block; no accessor ever detaches a block.
#define BRELVIK_FORMULA_FIELD(name, block, field)                                                  \
    name(m_properties, QStringLiteral(#name), this,                                                \
         BRELVIK_PROPERTY_ACCESS(Formula, name, block->field))

// clang-format off
#define BRELVIK_FORMULA_PROPERTIES                                                                 \
    BRELVIK_FORMULA_FIELD(Id, header.d, Id),                                                       \
    BRELVIK_FORMULA_FIELD(Name, header.d, Name),                                                   \
    BRELVIK_FORMULA_FIELD(Code, header.d, Code),                                                   \
    BRELVIK_FORMULA_FIELD(Memo, d, memo),                                                          \
    BRELVIK_FORMULA_FIELD(Created, header.d, Created),                                             \
    BRELVIK_FORMULA_FIELD(Price, header.d, Price),                                                 \
    BRELVIK_FORMULA_FIELD(Rating, header.d, Rating),                                               \
    BRELVIK_FORMULA_FIELD(Artical, header.d, Artical),                                             \
    BRELVIK_FORMULA_FIELD(Hidden, header.d, Hidden),                                               \
    Data(m_properties, QStringLiteral("Data"), this,                                               \
         []() -> const PropertyAccess<QList<MaterialPair>> & {                                     \
             static constexpr PropertyAccess<QList<MaterialPair>> access {                         \
                 { &typeid(QList<MaterialPair>) },                                                 \
                 [](const void *record) -> const QList<MaterialPair> & {                           \
                     return static_cast<const Formula *>(record)->d->lines;                        \
                 },                                                                                \
                 /* handed the list it already holds, the setter does nothing */                   \
                 [](void *record, const QList<MaterialPair> &v) {                                  \
                     Formula *formula = static_cast<Formula *>(record);                            \
                     if (!formula->d->lines.isSharedWith(v))                                       \
                         formula->d->lines = v;                                                    \
                 },                                                                                \
                 nullptr, nullptr };                                                               \
             return access;                                                                        \
         }()),                                                                                     \
    BRELVIK_FORMULA_FIELD(imported, d, imported),                                                  \
    BRELVIK_FORMULA_FIELD(DbId, header.d, DbId),                                                   \
    BRELVIK_FORMULA_FIELD(Exported, header.d, Exported)
// clang-format on

Formula::Formula()
    : BRELVIK_FORMULA_PROPERTIES
    , d(new FormulaData)
{
}

// Fills the header block only. The Memo property reads the lines block, so it does not show the
// text composed here.
Formula::Formula(const QString &name, const QString &code)
    : Formula()
{
    // A name of 20 characters is stored as its first 18, while the memo below still gets all 20.
    header.d->Name = name.left(maxNameLength);
    header.d->Code = code;
    // The header's short memo; the store replaces it with the full memo on
    // every save.
    const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // One arg call with four texts replaces all places in a single pass, so a "%2" inside the name
    // stays as typed. Chained calls would take it for a place to fill.
    header.d->Memo = QStringLiteral("%1 : %2    %3\n\n%4\n")
                         .arg(name, code, now, QLatin1String(privateNotesMarker));
}

// The lines block is held by reference count from here on, so the caller must not delete it. A
// null pointer is replaced by a new block, which lets the accessors and totalAmount use `d`
// without a check.
Formula::Formula(FormulaData *lines, const Formular &entry)
    : BRELVIK_FORMULA_PROPERTIES
    , d(lines ? lines : new FormulaData)
    , header(entry)
{
}

// The base is default-constructed and the properties are built anew with this record as owner.
// Taking them over from `other` would leave them bound to that record.
Formula::Formula(const Formula &other)
    : PropertiesOwner()
    , BRELVIK_FORMULA_PROPERTIES
    , d(other.d)
    , header(other.header)
{
}

// Only this record moves to the blocks of `other`; copies that shared its former lines block keep
// that block.
Formula &Formula::operator=(const Formula &other)
{
    // Share both blocks; the fields stay bound to this record.
    d = other.d;
    header = other.header;
    return *this;
}

Formula::~Formula() = default;

// Adds up the lines afresh on every call, so no stored total can go stale when a copy changes the
// shared lines. Amounts of 2.5 and 1.5 give 4.0, and no lines give 0.0.
double Formula::totalAmount() const
{
    double total = 0.0;
    for (const MaterialPair &line : d->lines)
        total += line.amount;
    return total;
}
