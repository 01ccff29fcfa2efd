#pragma once

#include <QAtomicPointer>
#include <QDebug>
#include <QHash>
#include <QString>
#include <QStringRef>
#include <QVector>

#include <functional>
#include <typeinfo>
#include <utility>

// Named, typed record fields.
//
// A record derives from PropertiesOwner and declares each of its fields as a
// public Property<T> member. The record binds every field to its own storage,
// so the field holds no value itself; typed code reads and writes it like a
// plain member:
//
//     QString name = material.Name;   // reads through the binding
//     material.Name = "Rose";         // writes through the binding
//
// Generic code finds a field by its exact name in the owner's field table and
// tells its value type by a dynamic_cast to each Property<T> it knows.
//
// A field is bound in one of two ways:
// - by a setter and a getter (std::function), entering itself in the owner's
//   table at construction; or
// - compactly, by the owner's address and a static PropertyAccess<T> (plain
//   function pointers), for records with many fields that are built and
//   copied in bulk. Such a record hands PropertiesOwner a static
//   PropertyLayout naming its fields, and its table is built from the layout
//   only when generic code first asks for it.

// What every static binding starts with: the value type.
struct PropertyAccessBase
{
    const std::type_info *type;
};

// The static binding of a field of type T. `context` is what the field holds:
// the owning record for a compact field. `copy` and `release`, when set, make
// a copied field's own context and free it; when null the context is shared
// by copies and freed by nobody.
template<typename T> struct PropertyAccess : PropertyAccessBase
{
    const T &(*get)(const void *context);
    void (*set)(void *context, const T &value);
    void *(*copy)(const void *context);
    void (*release)(void *context);
};

class AnyProperty
{
public:
    virtual ~AnyProperty() = default;

    // The name of the value type, as the run-time type information gives it.
    const char *typeName() const { return m_access->type->name(); }

protected:
    explicit AnyProperty(const PropertyAccessBase *access)
        : m_access(access)
    {
    }
    AnyProperty(const AnyProperty &other) = default;
    AnyProperty &operator=(const AnyProperty &) = delete;

    const PropertyAccessBase *m_access;
};

// Field name (exact, case-sensitive) to field. The table does not own the
// fields: they are members of the record and die with it.
using PropertyTable = QHash<QString, AnyProperty *>;

template<typename T> class Property : public AnyProperty
{
public:
    using ValueType = T;
    using Setter = std::function<void(const T &)>;
    using Getter = std::function<const T &()>;

    // Enters the field in `table` under `name`, replacing any field already
    // registered under that name. The name is not stored in the field.
    Property(PropertyTable &table, const QString &name, Setter setter, Getter getter)
        : AnyProperty(&callablesAccess)
        , m_context(new Callables { std::move(setter), std::move(getter) })
    {
        try {
            table.insert(name, this);
        } catch (...) {
            callablesRelease(m_context);
            throw;
        }
    }

    // A compact field of `owner`, reached through `access`. It enters no table:
    // the owner's PropertyLayout names it.
    Property(void *owner, const PropertyAccess<T> &access)
        : AnyProperty(&access)
        , m_context(owner)
    {
    }

    // The same, entered in `table` under `name` like the first constructor.
    Property(PropertyTable &table, const QString &name, void *owner,
             const PropertyAccess<T> &access)
        : AnyProperty(&access)
        , m_context(owner)
    {
        table.insert(name, this);
    }

    // The copy stays bound to the source's record and is entered in no table.
    Property(const Property &other)
        : AnyProperty(other)
        , m_context(other.access().copy ? other.access().copy(other.m_context) : other.m_context)
    {
    }

    ~Property() override
    {
        if (access().release)
            access().release(m_context);
    }

    // Reads the value as the record stores it; no copy is made.
    operator const T &() const { return access().get(m_context); }
    const T &value() const { return access().get(m_context); }

    // Stores a value; answers the value as the record now holds it.
    const T &operator=(const T &value)
    {
        access().set(m_context, value);
        return access().get(m_context);
    }

    // Copies only the other field's value; this field stays bound to its own record.
    const T &operator=(const Property &other)
    {
        access().set(m_context, other.value());
        return access().get(m_context);
    }

    // Text and text-list fields.
    auto at(int i) const { return value().at(i); }

    // Text fields.
    T get() const { return value(); }
    QStringRef midRef(int position, int length = -1) const
    {
        return value().midRef(position, length);
    }
    T left(int n) const { return value().left(n); }
    bool contains(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const
    {
        return value().indexOf(text, 0, cs) >= 0;
    }

private:
    const PropertyAccess<T> &access() const
    {
        return *static_cast<const PropertyAccess<T> *>(m_access);
    }

    // The context of a field bound by a setter and a getter: each field, copies
    // included, holds its own pair.
    struct Callables
    {
        Setter setter;
        Getter getter;
    };
    static const T &callablesGet(const void *context)
    {
        return static_cast<const Callables *>(context)->getter();
    }
    static void callablesSet(void *context, const T &value)
    {
        static_cast<Callables *>(context)->setter(value);
    }
    static void *callablesCopy(const void *context)
    {
        return new Callables(*static_cast<const Callables *>(context));
    }
    static void callablesRelease(void *context) { delete static_cast<Callables *>(context); }
    static constexpr PropertyAccess<T> callablesAccess {
        { &typeid(T) }, &callablesGet, &callablesSet, &callablesCopy, &callablesRelease
    };

    void *m_context;
};

// The static binding of the compact field `name` of record class `Owner`
// whose value is `record->path` (for example `d->Name`), for the record's own
// constructors: used there, it reaches the record's private storage.
#define BRELVIK_PROPERTY_ACCESS(Owner, name, path)                                                 \
    []() -> const PropertyAccess<decltype(Owner::name)::ValueType> & {                             \
        using Value = decltype(Owner::name)::ValueType;                                            \
        static constexpr PropertyAccess<Value> access {                                            \
            { &typeid(Value) },                                                                    \
            [](const void *record) -> const Value & {                                              \
                return static_cast<const Owner *>(record)->path;                                   \
            },                                                                                     \
            [](void *record, const Value &value) { static_cast<Owner *>(record)->path = value; },  \
            nullptr,                                                                               \
            nullptr                                                                                \
        };                                                                                         \
        return access;                                                                             \
    }()

inline QDebug operator<<(QDebug dbg, const Property<QString> &property)
{
    return dbg << property.value();
}

inline QDebug operator<<(QDebug dbg, const Property<long long> &property)
{
    return dbg << property.value();
}

class PropertiesOwner;

// The names of a record class's compact fields, built once per class and
// shared by all its records: each name with the function that finds that
// field in a given record. A name added twice names the field added last.
class PropertyLayout
{
public:
    using FieldOf = AnyProperty *(*)(PropertiesOwner *owner);

    void add(const QString &name, FieldOf field)
    {
        const auto found = m_index.constFind(name);
        if (found != m_index.constEnd()) {
            m_entries[found.value()].field = field;
            return;
        }
        m_index.insert(name, m_entries.size());
        m_entries.append({ name, field });
    }

    int size() const { return m_entries.size(); }

    // The field named exactly `name` in `owner`, or null.
    AnyProperty *field(PropertiesOwner *owner, const QString &name) const
    {
        const auto found = m_index.constFind(name);
        return found == m_index.constEnd() ? nullptr : m_entries.at(found.value()).field(owner);
    }

    // Enters every field of `owner`, in the order they were added, in `table`.
    void fill(PropertiesOwner *owner, PropertyTable &table) const
    {
        for (const Entry &entry : m_entries)
            table.insert(entry.name, entry.field(owner));
    }

private:
    struct Entry
    {
        QString name;
        FieldOf field;
    };
    QVector<Entry> m_entries;
    QHash<QString, int> m_index;
};

// Base of every record with named fields. Not polymorphic. Copying or
// assigning a record never copies its field table: every record object
// builds its own fields, bound to itself.
//
// A record with a PropertyLayout keeps in m_properties only the fields it
// registers by name beyond its layout; those win over the layout's. Its full
// table is built on the first call of properties(), once, and is then the
// table that property() and later registrations through properties() use.
// Reading a record (properties() and property() included) is safe from
// several threads at once.
class PropertiesOwner
{
public:
    PropertiesOwner() = default;
    PropertiesOwner(const PropertiesOwner &other)
        : m_layout(other.m_layout)
    {
    }
    PropertiesOwner &operator=(const PropertiesOwner &) { return *this; }
    ~PropertiesOwner() { delete m_table.loadRelaxed(); }

    const PropertyTable &properties() const
    {
        if (!m_layout)
            return m_properties;
        if (PropertyTable *table = m_table.loadAcquire())
            return *table;
        return buildTable();
    }

    // The field registered under exactly this name, or null.
    AnyProperty *property(const QString &name) const
    {
        if (!m_layout)
            return m_properties.value(name, nullptr);
        if (PropertyTable *table = m_table.loadAcquire())
            return table->value(name, nullptr);
        if (AnyProperty *registered = m_properties.value(name, nullptr))
            return registered;
        return m_layout->field(const_cast<PropertiesOwner *>(this), name);
    }

    // The field under this name when its value type is T, else null.
    template<typename T> Property<T> *typedProperty(const QString &name) const
    {
        return dynamic_cast<Property<T> *>(property(name));
    }

protected:
    // For records whose fields `layout` names; it must outlive the record.
    explicit PropertiesOwner(const PropertyLayout &layout)
        : m_layout(&layout)
    {
    }

    // Handed to each field's constructor that registers by name.
    PropertyTable m_properties;

private:
    const PropertyTable &buildTable() const
    {
        auto *table = new PropertyTable;
        table->reserve(m_layout->size() + m_properties.size());
        m_layout->fill(const_cast<PropertiesOwner *>(this), *table);
        for (auto it = m_properties.cbegin(); it != m_properties.cend(); ++it)
            table->insert(it.key(), it.value());
        if (m_table.testAndSetOrdered(nullptr, table))
            return *table;
        delete table;
        return *m_table.loadAcquire();
    }

    const PropertyLayout *m_layout = nullptr;
    mutable QAtomicPointer<PropertyTable> m_table;
};
