#pragma once

#include "Logger.h"
#include "Singleton.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <type_traits>

class QWidget;

// Creates objects derived from Base by their class name. The process-wide
// factories are Singleton<Factory<Base>>::instance(); every creatable class
// registers itself under its own class name during static initialisation:
//
//     // in MyPresenter.cpp
//     BRELVIK_REGISTER_CLASS(Presenter, MyPresenter)
//
// Presenter and model creators construct the class with the given parent.
// Widget creators pass the parent only when it is a widget, and none otherwise.
//
// Note for static libraries: a registration lives in its class's object file,
// which the linker only keeps when something else in that file is referenced
// (or the library is linked as a whole archive).
template<class Base> class Factory
{
public:
    using Creator = Base *(*)(QObject *parent);

    virtual ~Factory() = default;

    // Stores the creator under the class name; a second registration under a
    // name replaces the first.
    void insert(const QString &className, Creator creator)
    {
        m_creators.insert(className, creator);
    }
    bool contains(const QString &className) const { return m_creators.contains(className); }
    // Every registered class name, in no particular order.
    QStringList classNames() const { return m_creators.keys(); }
    int size() const { return m_creators.size(); }

    // A new object of the class registered as `className` (exact,
    // case-sensitive), or null (logged) when no class has that name.
    Base *create(const QString &className, QObject *parent = nullptr) const
    {
        const auto it = m_creators.constFind(className);
        if (it == m_creators.constEnd()) {
            Logger() << "Factory: error creating object: " << className;
            return nullptr;
        }
        return (*it)(parent);
    }

    // The creator of Derived: constructs it with the parent as described above.
    template<class Derived> static Base *creator(QObject *parent)
    {
        static_assert(std::is_base_of<Base, Derived>::value,
                      "class must derive from the factory's base");
        if constexpr (std::is_base_of<QWidget, Derived>::value) {
            // Spelled through Derived so that QWidget need only be complete
            // where a widget class registers, not in the widget-free core.
            using Widget = std::conditional_t<std::is_same<Derived, void>::value, Derived, QWidget>;
            Widget *widget
                = parent && parent->isWidgetType() ? static_cast<Widget *>(parent) : nullptr;
            return new Derived(widget);
        } else {
            return new Derived(parent);
        }
    }

    // Stores the creator of Derived under `className` in the process-wide factory.
    template<class Derived> static bool registerClass(const QString &className)
    {
        Singleton<Factory<Base>>::instance()->insert(className, &creator<Derived>);
        return true;
    }

private:
    // Class name -> creator.
    QHash<QString, Creator> m_creators;
};

// Registers Class in the process-wide Factory<Base> under the name "Class".
// Use once, at namespace scope, in the source file that defines Class.
#define BRELVIK_REGISTER_CLASS(Base, Class)                                                        \
    namespace {                                                                                    \
    [[maybe_unused]] const bool brelvikRegistered_##Class                                          \
        = Factory<Base>::registerClass<Class>(QStringLiteral(#Class));                             \
    }
