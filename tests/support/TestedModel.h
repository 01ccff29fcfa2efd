#pragma once

#include "Factory.h"
#include "Singleton.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>

#include <memory>

// A fresh model of type M for each test function, watched by Qt's model
// tester, which fails the test on any broken model contract.
template <class M>
class TestedModel
{
public:
    void renew()
    {
        clear();
        m_model.reset(new M);
        m_tester.reset(new QAbstractItemModelTester(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest));
    }

    void clear()
    {
        m_tester.reset();
        m_model.reset();
    }

    M &operator*() const { return *m_model; }
    M *operator->() const { return m_model.get(); }
    M *get() const { return m_model.get(); }

private:
    std::unique_ptr<M> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// Whether the model factory makes an object of type T under `name`.
template <class T>
bool madeByName(const char *name)
{
    std::unique_ptr<QAbstractItemModel> made(
        Singleton<Factory<QAbstractItemModel>>::instance()->create(name, nullptr));
    return qobject_cast<T *>(made.get()) != nullptr;
}
