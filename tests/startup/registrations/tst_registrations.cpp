/*
 * Asks three factories, for presenters, widgets and item models, to create objects by class name
 * and checks that what comes back reports that very name. One test walks a fixed list of names,
 * the other the names the factories give themselves, and both go through create(). A message
 * handler installed for the whole run gathers warnings in a list shared by the file, which is
 * emptied before each data row so that a row sees only its own.
 */
#include "Factory.h"
#include "Presenter.h"
#include "Singleton.h"
#include "TestEnvironment.h"

#include <QAbstractItemModel>
#include <QWidget>
#include <QtTest>

#include <memory>

// Every class the program creates by name must be registered by the time the
// program starts: an area whose registrations the linker dropped shows here
// as a class that cannot be created, not as a "Factory: error creating object"
// line in a user's log.

namespace {

// At file level because a Qt message handler is a plain function and has no object to keep its
// findings in.
QStringList warnings;

void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Messages of other types are dropped while this handler is installed, as nothing is passed on
    // to the earlier one.
    if (type == QtWarningMsg)
        warnings << text;
}

enum Kind { PresenterKind, WidgetKind, ModelKind };

// Answers every kind as a QObject, so both tests can read the meta-object the same way.
QObject *create(Kind kind, const QString &name, QObject *parent)
{
    switch (kind) {
    case PresenterKind:
        return Singleton<Factory<Presenter>>::instance()->create(name, parent);
    case WidgetKind:
        return Singleton<Factory<QWidget>>::instance()->create(name, parent);
    case ModelKind:
        return Singleton<Factory<QAbstractItemModel>>::instance()->create(name, parent);
    }
    return nullptr;
}

} // namespace

// Lets Kind travel through a QTest column. The macro specialises a template of the global
// namespace, so it has to stand outside the unnamed one.
Q_DECLARE_METATYPE(Kind)

class TestRegistrations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_previous = qInstallMessageHandler(captureMessage); }
    void cleanupTestCase() { qInstallMessageHandler(m_previous); }
    void init() { warnings.clear(); }

    // The classes the program's forms and model specs name.
    void classIsCreatedByName_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("currency presenter") << PresenterKind << "CurrencyPresenter";
        QTest::newRow("main presenter") << PresenterKind << "BrelvikPresenter";
        QTest::newRow("directories presenter") << PresenterKind << "DirectoriesPresenter";
        QTest::newRow("stock presenter") << PresenterKind << "StockPresenter";
        QTest::newRow("currency page") << WidgetKind << "CurrencyChange";
        QTest::newRow("weight units page") << WidgetKind << "WeightUnits";
        QTest::newRow("materials model") << ModelKind << "MaterialsModel";
        QTest::newRow("materials proxy model") << ModelKind << "MaterialsProxyModel";
        QTest::newRow("formulas model") << ModelKind << "FormulasModel";
        QTest::newRow("formulas proxy model") << ModelKind << "FormulasProxyModel";
        QTest::newRow("formula grid model") << ModelKind << "FormulaGridModel";
        QTest::newRow("modification wizard presenter") << PresenterKind << "AMWizardPresenter";
        QTest::newRow("modification wizard page") << WidgetKind << "ModificationWizard";
        QTest::newRow("database update presenter") << PresenterKind << "UpdateDBPresenter";
        QTest::newRow("database update page") << WidgetKind << "UpdateDB";
        QTest::newRow("sample-order presenter") << PresenterKind << "OrderSamplePresenter";
        QTest::newRow("sample-order page") << WidgetKind << "OrderSample";
    }

    void classIsCreatedByName()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, name);
        // On the stack and the parent of the new object, so the object is deleted with it even
        // when a check below returns early. It is a QWidget because a widget's parent must be one
        // too.
        QWidget parent;
        QObject *object = create(kind, name, &parent);
        QVERIFY2(object, qPrintable(name + " is not registered"));
        // A class without Q_OBJECT would report its base's name and fail here.
        QCOMPARE(QString::fromLatin1(object->metaObject()->className()), name);
        QCOMPARE(object->parent(), &parent);
        for (const QString &line : qAsConst(warnings))
            QVERIFY2(!line.contains("Factory: error creating object"), qPrintable(line));
    }

    // Whatever else registered: each name creates an object of that class.
    void everyRegisteredNameCreatesItsClass_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("name");
        // An empty factory adds no rows here; a missing class is noticed by the fixed list above.
        const QList<QPair<Kind, QStringList>> tables = {
            { PresenterKind, Singleton<Factory<Presenter>>::instance()->classNames() },
            { WidgetKind, Singleton<Factory<QWidget>>::instance()->classNames() },
            { ModelKind, Singleton<Factory<QAbstractItemModel>>::instance()->classNames() },
        };
        for (const auto &table : tables)
            for (const QString &name : table.second)
                QTest::newRow(qPrintable(name)) << table.first << name;
    }

    void everyRegisteredNameCreatesItsClass()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, name);
        QWidget parent;
        QObject *object = create(kind, name, &parent);
        QVERIFY(object);
        QCOMPARE(QString::fromLatin1(object->metaObject()->className()), name);
    }

private:
    QtMessageHandler m_previous = nullptr;
};

BRELVIK_TEST_MAIN(TestRegistrations)
#include "tst_registrations.moc"
