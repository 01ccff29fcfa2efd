#include "RawMaterial.h"

#include "BlockMemory.h"
#include "WideIdentities.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QSequentialIterable>
#include <QStringBuilder>

#include <utility>
#include <vector>

// Every field reads and writes its value through plain functions that follow
// the record's block pointer at the moment of the call, so after an
// assignment every field reads and writes the newly shared block. A field
// holds the record's address and its static binding, nothing else.
struct RawMaterial::FieldAccess
{
#define BRELVIK_RM_ACCESS(type, name, defaultValue)                                                \
    static const type &get_##name(const void *record)                                              \
    {                                                                                              \
        return static_cast<const RawMaterial *>(record)->d->name;                                  \
    }                                                                                              \
    static void set_##name(void *record, const type &value)                                        \
    {                                                                                              \
        static_cast<RawMaterial *>(record)->d->name = value;                                       \
    }                                                                                              \
    static constexpr PropertyAccess<type> name {                                                   \
        { &typeid(type) }, &get_##name, &set_##name, nullptr, nullptr                              \
    };
    BRELVIK_RAWMATERIAL_FIELDS(BRELVIK_RM_ACCESS)
#undef BRELVIK_RM_ACCESS
};

// The field names in record order, built once for all records.
const PropertyLayout &RawMaterial::fieldLayout()
{
    static const PropertyLayout layout = [] {
        PropertyLayout fields;
#define BRELVIK_RM_NAME(type, name, defaultValue)                                                  \
    fields.add(QStringLiteral(#name), [](PropertiesOwner *owner) -> AnyProperty * {                \
        return &static_cast<RawMaterial *>(owner)->name;                                           \
    });
        BRELVIK_RAWMATERIAL_FIELDS(BRELVIK_RM_NAME)
#undef BRELVIK_RM_NAME
        return fields;
    }();
    return layout;
}

// Every constructor builds the 119 fields in record order, each bound to this
// record.
#define BRELVIK_RM_BIND(type, name, defaultValue) , name(this, FieldAccess::name)

RawMaterial::RawMaterial()
    : PropertiesOwner(fieldLayout()) BRELVIK_RAWMATERIAL_FIELDS(BRELVIK_RM_BIND)
    , d(new RawMaterialData)
{
}

RawMaterial::RawMaterial(const RawMaterial &other)
    : PropertiesOwner(fieldLayout()) BRELVIK_RAWMATERIAL_FIELDS(BRELVIK_RM_BIND)
    , d(other.d)
{
}

RawMaterial::RawMaterial(RawMaterial &&other)
    : PropertiesOwner(fieldLayout()) BRELVIK_RAWMATERIAL_FIELDS(BRELVIK_RM_BIND)
    , d(std::move(other.d))
{
}

RawMaterial::RawMaterial(RawMaterialData *data)
    : PropertiesOwner(fieldLayout()) BRELVIK_RAWMATERIAL_FIELDS(BRELVIK_RM_BIND)
    , d(data)
{
}

#undef BRELVIK_RM_BIND

// The block pointer is the last member, so it is released first; then the
// fields go in reverse order, then the table if one was built.
RawMaterial::~RawMaterial() = default;

RawMaterial &RawMaterial::operator=(const RawMaterial &other)
{
    // QExplicitlySharedDataPointer skips a block already shared (self-assignment
    // included), takes the new reference before releasing the old one, and
    // never detaches.
    d = other.d;
    return *this;
}

namespace {

// The memory of record objects. Never destroyed, so records that go at the
// program's exit can still give their memory back. Beyond 100,000 kept blocks
// (about 280 MB) memory goes back to the system.
BlockMemory &recordMemory()
{
    static BlockMemory *memory = new BlockMemory(sizeof(RawMaterial), 100000);
    return *memory;
}

} // namespace

BlockMemory &RawMaterial::memory()
{
    return recordMemory();
}

void *RawMaterial::operator new(std::size_t size)
{
    return recordMemory().allocateObject(size, sizeof(RawMaterial));
}

void RawMaterial::operator delete(void *block, std::size_t size) noexcept
{
    recordMemory().releaseObject(block, size, sizeof(RawMaterial));
}

RawMaterial RawMaterial::clone() const
{
    // Held by a counted pointer until the result owns it, so that a failure
    // while building the result frees the copy.
    QExplicitlySharedDataPointer<RawMaterialData> block(new RawMaterialData(*d));
    block->Id = -1;
    block->PerfumeUses.clear();
    block->FlavourUses.clear();
    block->OccursIn.clear();
    block->BlendsWith.clear();
    block->CreatedNow = QDateTime::currentDateTime();
    block->odoset_description.clear();
    block->CatalogName.clear();
    block->SKU.clear();
    block->Image.clear();
    block->Description.clear();
    block->PdfLink.clear();
    block->Position = -1;
    block->Private = true;
    block->guid = 0;
    block->DbId = -1;

    RawMaterial result(block.data());
    block.reset();
    result.calculateGuid();
    return result;
}

RawMaterial::GUID RawMaterial::calculateGuid()
{
    QString name = d->Name;
    name.remove(QLatin1String("Oil"), Qt::CaseInsensitive);
    name.remove(QLatin1String("Fixed"), Qt::CaseInsensitive);
    name.remove(QLatin1String("Absolute"), Qt::CaseInsensitive);
    name.remove(QLatin1String("Quenaris"), Qt::CaseInsensitive);
    name.remove(QLatin1String("TM"), Qt::CaseSensitive);
    name = name.trimmed().toUpper();

    QString stock = d->StockRef6;
    stock.remove(QLatin1Char('*'));

    QString profile = d->Class.toString();
    profile.remove(QLatin1Char(' '));
    profile.remove(QLatin1Char('='));
    profile = profile.trimmed();

    // Built in one piece: every decoded record makes one.
    const QString identity = d->T_N % name % d->ClassSubClass % profile % stock;
    // Characters outside Latin-1 become '?'.
    const QByteArray bytes = identity.toLatin1();
    d->guid = elfHash(bytes.constData());
    return d->guid;
}

bool RawMaterial::isValid() const
{
    return d->guid != 0;
}

RawMaterial::Solution RawMaterial::solution() const
{
    if (d->SoluteRec == 0 && d->DiluentRec == 0)
        return { 0, 100.0, 0 };
    return { d->SoluteRec, d->SolutePercent, d->DiluentRec };
}

namespace {

const char *const perfumeApplications[RawMaterial::PerfumeApplicationCount] = {
    QT_TRANSLATE_NOOP("QObject", "alcoholic perfume"),
    QT_TRANSLATE_NOOP("QObject", "deodorant and antiperspirant"),
    QT_TRANSLATE_NOOP("QObject", "creams"),
    QT_TRANSLATE_NOOP("QObject", "lipstick"),
    QT_TRANSLATE_NOOP("QObject", "talcum powder"),
    QT_TRANSLATE_NOOP("QObject", "milled sodium bar soap"),
    QT_TRANSLATE_NOOP("QObject", "liquid potassium soap"),
    QT_TRANSLATE_NOOP("QObject", "shampoo"),
    QT_TRANSLATE_NOOP("QObject", "hair conditioner"),
    QT_TRANSLATE_NOOP("QObject", "shower gel and bath foam"),
    QT_TRANSLATE_NOOP("QObject", "cold wave (thioglycollic acid)"),
    QT_TRANSLATE_NOOP("QObject", "acid cleaner"),
    QT_TRANSLATE_NOOP("QObject", "ammonia cleaner"),
    QT_TRANSLATE_NOOP("QObject", "chlorine cleaner"),
    QT_TRANSLATE_NOOP("QObject", "detergent powder"),
    QT_TRANSLATE_NOOP("QObject", "liquid clothes detergent"),
    QT_TRANSLATE_NOOP("QObject", "fabric softener"),
    QT_TRANSLATE_NOOP("QObject", "candle"),
    QT_TRANSLATE_NOOP("QObject", "pot-pourri flower"),
    QT_TRANSLATE_NOOP("QObject", "joss sticks and incense"),
};

const char *const flavourApplications[RawMaterial::FlavourApplicationCount] = {
    QT_TRANSLATE_NOOP("QObject", "bakery product"),  QT_TRANSLATE_NOOP("QObject", "hard candy"),
    QT_TRANSLATE_NOOP("QObject", "chewing gum"),     QT_TRANSLATE_NOOP("QObject", "soft drink"),
    QT_TRANSLATE_NOOP("QObject", "alcoholic drink"), QT_TRANSLATE_NOOP("QObject", "dairy product"),
    QT_TRANSLATE_NOOP("QObject", "ice cream"),       QT_TRANSLATE_NOOP("QObject", "snack"),
    QT_TRANSLATE_NOOP("QObject", "spray dried"),     QT_TRANSLATE_NOOP("QObject", "canned food"),
    QT_TRANSLATE_NOOP("QObject", "toothpaste"),      QT_TRANSLATE_NOOP("QObject", "pharmaceutical"),
    QT_TRANSLATE_NOOP("QObject", "animal feed"),     QT_TRANSLATE_NOOP("QObject", "tobacco"),
};

} // namespace

QString RawMaterial::perfumeApplicationName(int index)
{
    if (index < 0 || index >= PerfumeApplicationCount)
        return QString();
    return QCoreApplication::translate("QObject", perfumeApplications[index]);
}

QString RawMaterial::flavourApplicationName(int index)
{
    if (index < 0 || index >= FlavourApplicationCount)
        return QString();
    return QCoreApplication::translate("QObject", flavourApplications[index]);
}

void RawMaterial::registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<RawMaterial>("RawMaterial");
        // Undo commands and signals declare material keys under this name.
        qRegisterMetaType<GUID>("RawMaterial::GUID");
        const int orderType = qRegisterMetaType<Order>("RawMaterial::Order");
        const int iterableType = qMetaTypeId<QtMetaTypePrivate::QSequentialIterableImpl>();
        if (!QMetaType::hasRegisteredConverterFunction(orderType, iterableType))
            QMetaType::registerConverter<Order, QtMetaTypePrivate::QSequentialIterableImpl>(
                QtMetaTypePrivate::QSequentialIterableConvertFunctor<Order>());
        // Undo commands carry orders as properties; the history file streams
        // every property as a QVariant.
        qRegisterMetaTypeStreamOperators<Order>("RawMaterial::Order");
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {
// Variants and queued connections may carry records before any code asks.
const bool metaTypesRegistered = (RawMaterial::registerMetaTypes(), true);
} // namespace

QDataStream &operator<<(QDataStream &stream, const RawMaterial::Order &order)
{
    return writeWideIdentities(stream, order);
}

QDataStream &operator>>(QDataStream &stream, RawMaterial::Order &order)
{
    return readWideIdentities(stream, order);
}

bool operator==(const RawMaterial &a, const RawMaterial &b)
{
    const RawMaterial::GUID ga = a.guid;
    const RawMaterial::GUID gb = b.guid;
    if (ga != 0 && gb != 0)
        return ga == gb;
    return qint64(a.Id) == qint64(b.Id);
}

bool operator!=(const RawMaterial &a, const RawMaterial &b)
{
    return !(a == b);
}

uint qHash(const RawMaterial &material, uint seed)
{
    return qHash(RawMaterial::GUID(material.guid), seed);
}

quint32 elfHash(const char *bytes)
{
    quint32 h = 0;
    for (const char *p = bytes; *p != '\0'; ++p) {
        // Each byte counts as signed: 0x80..0xFF add the byte minus 256, which
        // in 32-bit unsigned arithmetic wraps.
        const qint32 byte = static_cast<signed char>(*p);
        h = (h << 4) + static_cast<quint32>(byte);
        const quint32 g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}
