#pragma once

#include <QDebug>
#include <QHash>
#include <QString>
#include <QStringRef>

#include <functional>
#include <typeinfo>
#include <utility>

// Named, typed record fields.
//
// A record derives from PropertiesOwner and declares each of its fields as a
// public Property<T> member. The record hands every field a setter and a
// getter bound to its own storage, so the field holds no value itself; typed
// code reads and writes it like a plain member:
//
//     QString name = material.Name;   // reads through the getter
//     material.Name = "Rose";         // writes through the setter
//
// Generic code finds a field by its exact name in the owner's field table and
// tells its value type by a dynamic_cast to each Property<T> it knows.

class AnyProperty
{
public:
    virtual ~AnyProperty() = default;

    // The name of the value type, as the run-time type information gives it.
    const char *typeName() const { return m_typeName; }

protected:
    explicit AnyProperty(const char *typeName)
        : m_typeName(typeName)
    {
    }
    AnyProperty(const AnyProperty &other) = default;
    AnyProperty &operator=(const AnyProperty &) = delete;

private:
    const char *m_typeName;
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
        : AnyProperty(typeid(T).name())
        , m_setter(std::move(setter))
        , m_getter(std::move(getter))
    {
        table.insert(name, this);
    }

    // The copy stays bound to the source's record and is entered in no table.
    Property(const Property &other) = default;
    ~Property() override = default;

    // Reads the value as the record stores it; no copy is made.
    operator const T &() const { return m_getter(); }
    const T &value() const { return m_getter(); }

    // Stores a value; answers the value as the record now holds it.
    const T &operator=(const T &value)
    {
        m_setter(value);
        return m_getter();
    }

    // Copies only the other field's value; this field stays bound to its own record.
    const T &operator=(const Property &other)
    {
        m_setter(other.m_getter());
        return m_getter();
    }

    // Text and text-list fields.
    auto at(int i) const { return m_getter().at(i); }

    // Text fields.
    T get() const { return m_getter(); }
    QStringRef midRef(int position, int length = -1) const
    {
        return m_getter().midRef(position, length);
    }
    T left(int n) const { return m_getter().left(n); }
    bool contains(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const
    {
        return m_getter().indexOf(text, 0, cs) >= 0;
    }

private:
    Setter m_setter;
    Getter m_getter;
};

inline QDebug operator<<(QDebug dbg, const Property<QString> &property)
{
    return dbg << property.value();
}

inline QDebug operator<<(QDebug dbg, const Property<long long> &property)
{
    return dbg << property.value();
}

// Base of every record with named fields. Not polymorphic. Copying or
// assigning a record never copies its field table: every record object
// builds its own fields, bound to itself, which fill its own table.
class PropertiesOwner
{
public:
    PropertiesOwner() = default;
    PropertiesOwner(const PropertiesOwner &) { }
    PropertiesOwner &operator=(const PropertiesOwner &) { return *this; }
    ~PropertiesOwner() = default;

    const PropertyTable &properties() const { return m_properties; }

    // The field registered under exactly this name, or null.
    AnyProperty *property(const QString &name) const { return m_properties.value(name, nullptr); }

    // The field under this name when its value type is T, else null.
    template<typename T> Property<T> *typedProperty(const QString &name) const
    {
        return dynamic_cast<Property<T> *>(property(name));
    }

protected:
    // Handed to each field's constructor.
    PropertyTable m_properties;
};
