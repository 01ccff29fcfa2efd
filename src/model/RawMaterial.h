#pragma once

#include <QExplicitlySharedDataPointer>
#include <QMetaType>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <cstddef>

class QDataStream;
class QStandardItemModel;

#include "BlockMemory.h"
#include "Property.h"
#include "RawMaterialData.h"
#include "RawMaterialFields.h"
#include "MaterialClass.h"
#include "MaterialDebug.h"
#include "MaterialDescribers.h"
#include "MaterialFilters.h"

// The record of one raw material: 119 named fields over one shared value block.
//
// Every field is a public Property member named exactly as the field, read by
// conversion and written by assignment:
//
//     QString name = material.Name;
//     material.Name = "Rose";
//
// and found by its exact, case-sensitive name through properties() /
// property() / typedProperty<T>() of PropertiesOwner.
//
// Copies share their value block explicitly and never detach: a write through
// any copy is seen through all of them. clone() is the only way to get a record
// whose values are its own. Each record object owns its own field objects,
// bound to itself, and its own field table (built from the class's static
// field layout the first time properties() is asked), so a record must never
// be relocated in memory without its constructors.
//
// Derived fields (guid, CLass2's function letters, odoset_description,
// Private, DbId) change only when the operation that derives them runs.
class RawMaterial : public PropertiesOwner
{
public:
    // 32-bit identity of a material; 0 means no identity yet.
    using GUID = RawMaterialGuid;
    // Row order of a formula grid: one identity per row, 0 for a row without
    // a material. A type of its own, so that it streams in the history's form
    // (see operator<< below) and variants name it "RawMaterial::Order".
    class Order : public QVector<GUID>
    {
    public:
        using QVector<GUID>::QVector;
        Order() = default;
        Order(const QVector<GUID> &other)
            : QVector<GUID>(other)
        {
        }
    };

    // The parts of a dilution, as solution() answers them.
    struct Solution
    {
        qint64 solute;  // Id of the dissolved material, 0 for none
        double percent; // its concentration in percent
        qint64 diluent; // Id of the diluent, 0 for none
    };

    // Number of perfume and flavour applications scored in Perfume / Flavour
    // (and remarked in RemarkFra / RemarkFla). The score lists hold 21
    // entries; those past these counts belong to no application.
    static constexpr int PerfumeApplicationCount = 20;
    static constexpr int FlavourApplicationCount = 14;

    // A record with the default of every field (an empty record, not valid);
    // CreatedNow is the time of construction.
    RawMaterial();
    // Shares the other record's block.
    RawMaterial(const RawMaterial &other);
    // Takes over the other record's block; the other record may afterwards only
    // be destroyed or assigned to.
    RawMaterial(RawMaterial &&other);
    // Shares `data` (a null block stays null).
    explicit RawMaterial(RawMaterialData *data);
    ~RawMaterial();

    // Shares the other record's block; the field objects stay bound to this
    // record. There is deliberately no move assignment: assigning a temporary
    // shares its block like any other assignment.
    RawMaterial &operator=(const RawMaterial &other);

    // Record objects are large (a field object per field), many and made
    // and dropped all the time (every list, look-up answer and filter result
    // makes them): their memory comes from large slabs and is kept for the
    // next records instead of going back to the system and being faulted in
    // again (BlockMemory.h).
    static void *operator new(std::size_t size);
    static void operator delete(void *block, std::size_t size) noexcept;
    // The memory of record objects, for a load that makes many at once.
    static BlockMemory &memory();
    // Construction in place (containers, the meta-type system) stays as it is.
    static void *operator new(std::size_t, void *where) noexcept { return where; }
    static void operator delete(void *, void *) noexcept { }

    // A record with values of its own: every value copied except Id, Position
    // and DbId (-1), Private (true), CreatedNow (now), PerfumeUses,
    // FlavourUses, OccursIn, BlendsWith, odoset_description, CatalogName, SKU,
    // Image, Description and PdfLink (empty); guid recomputed.
    RawMaterial clone() const;

    // Builds the identity text from T_N, the normalised Name, ClassSubClass,
    // the profile Class and StockRef6, hashes it, stores it in guid and
    // returns it.
    GUID calculateGuid();

    // True when guid is not 0.
    bool isValid() const;

    // The shared value block. Holders of many records keep it instead of a
    // whole record (whose field objects take some kilobytes) and make a
    // record of it again with RawMaterial(data).
    RawMaterialData *data() const { return d.data(); }

    // Solute number, percentage and diluent number of a dilution. A material
    // with neither SoluteRec nor DiluentRec set is itself at full strength:
    // {0, 100.0, 0}.
    Solution solution() const;

    // A compounded mixture: a new material from a formula's summary values,
    // starting from `base` when that is a valid material.
    static RawMaterial fromFormula(const QString &name, const QString &stockRef, const QString &synonyms,
                                   const QString &odourDescription, double impact, double odourLife,
                                   const Odosets &profile, double price,
                                   const QVector<QString> &perfumeRemarks, const QVector<int> &perfumeScores,
                                   const QVector<QString> &flavourRemarks, const QVector<int> &flavourScores,
                                   const RawMaterial &base);
    // The dilution of `solute` at `percentage` percent in `diluent`. A
    // percentage outside (0, 100] gives an empty (invalid) record.
    static RawMaterial makeSolution(const RawMaterial &solute, const RawMaterial &diluent, const QString &name,
                                    double percentage, const QString &stockRef, double price);

    // The odour profile as a chart model: one row per class above zero, largest
    // first. The caller owns the model.
    QStandardItemModel *createOdosetsModel() const;

    // Translated name of a perfume application (0..PerfumeApplicationCount-1)
    // or of a flavour application (0..FlavourApplicationCount-1); empty for any
    // other index.
    static QString perfumeApplicationName(int index);
    static QString flavourApplicationName(int index);

    // Registers "RawMaterial", "RawMaterial::GUID" and "RawMaterial::Order"
    // (with its sequential iterable converter and QDataStream operators), so
    // that variants, queued signals and undo-command properties can carry
    // them. Runs once at start-up by
    // itself; calling it again does nothing.
    static void registerMetaTypes();

    // Class code words (MaterialClass.h), describers (MaterialDescribers.h)
    // and filter tests (MaterialFilters.h).
    static QString functionWord(QChar letter) { return MaterialClass::functionWord(letter); }
    static QString classDescription(const QString &code)
    {
        return MaterialClass::classDescription(code);
    }
    QString functionText() const { return MaterialClass::functionText(*this); }
    QString updateFunctionCode() { return MaterialClass::updateFunctionCode(*this); }
    QString odourSummary() const { return MaterialDescribers::odourSummary(*this); }
    QString stockCode() const { return MaterialDescribers::stockCode(*this); }
    QVector<short> applicationScores(int kind) const
    {
        return MaterialDescribers::applicationScores(*this, kind);
    }
    bool hasApplicationScores(int kind) const
    {
        return MaterialDescribers::hasApplicationScores(*this, kind);
    }
    QString applicationRemark(int kind, short index) const
    {
        return MaterialDescribers::applicationRemark(*this, kind, index);
    }
    QVector<QString> applicationLines(int kind) const
    {
        return MaterialDescribers::applicationLines(*this, kind);
    }
    QString originText() const { return MaterialDescribers::originText(*this); }
    QString ifraText() const { return MaterialDescribers::ifraText(*this); }
    QString solubilityText() const { return MaterialDescribers::solubilityText(*this); }
    int pictureNumber() const { return MaterialDescribers::pictureNumber(*this); }
    bool isSolubleIn(int solvent) const { return MaterialFilters::isSolubleIn(*this, solvent); }
    bool isStockItem() const { return MaterialFilters::isStockItem(*this); }
    bool isQuenarisBase() const { return MaterialFilters::isQuenarisBase(*this); }
    bool isNorvex() const { return MaterialFilters::isNorvex(*this); }
    bool isSolvent() const { return MaterialFilters::isSolvent(*this); }
    bool isNatural() const { return MaterialFilters::isNatural(*this); }
    bool isFlavour() const { return MaterialFilters::isFlavour(*this); }
    bool suitsPerfumeApplication(int n) const
    {
        return MaterialFilters::suitsPerfumeApplication(*this, n);
    }
    bool suitsFlavourApplication(int n) const
    {
        return MaterialFilters::suitsFlavourApplication(*this, n);
    }
    bool isSimilarTo(const RawMaterial &candidate) const
    {
        return MaterialFilters::isSimilarTo(*this, candidate);
    }

#define BRELVIK_RM_PROPERTY(type, name, defaultValue) Property<type> name;
    BRELVIK_RAWMATERIAL_FIELDS(BRELVIK_RM_PROPERTY)
#undef BRELVIK_RM_PROPERTY

private:
    // The static binding of every field, and the names of all of them.
    struct FieldAccess;
    static const PropertyLayout &fieldLayout();

    QExplicitlySharedDataPointer<RawMaterialData> d;
};

// Records with two non-zero identities are equal when the identities are;
// otherwise (either identity is 0) when their Ids are.
bool operator==(const RawMaterial &a, const RawMaterial &b);
bool operator!=(const RawMaterial &a, const RawMaterial &b);

// guid XOR seed, whatever the Id.
uint qHash(const RawMaterial &material, uint seed = 0);

// The hash of the identity text: the object-file ELF hash over a zero-ended
// byte string, except that every byte counts as a signed 8-bit value.
quint32 elfHash(const char *bytes);

// A row order as the undo history stores it: a 32-bit count, then every
// identity zero-extended to 64 bits; the reader keeps the low 32 bits of each.
QDataStream &operator<<(QDataStream &stream, const RawMaterial::Order &order);
QDataStream &operator>>(QDataStream &stream, RawMaterial::Order &order);

Q_DECLARE_TYPEINFO(RawMaterial, Q_COMPLEX_TYPE);
Q_DECLARE_METATYPE(RawMaterial)
Q_DECLARE_METATYPE(RawMaterial::Order)
