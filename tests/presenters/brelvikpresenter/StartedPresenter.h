#pragma once

#include "../../app/BuilderTestSupport.h"
#include "MainForm.h"

#include "IRMService.h"
#include "RawMaterial.h"
#include "ScriptedRequests.h"
#include "ServicePointers.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

// The composition root built in the test's isolated home, with its program
// folder at `programFolder` and a credential store kept in memory.
inline void constructRoot(const QString &programFolder)
{
    QVERIFY(QDir().mkpath(QDir::homePath() + "/.Brelvik"));
    BrelvikBuilder::setProgramFolder(programFolder);
    auto secrets = std::make_shared<QHash<QString, QString>>();
    BrelvikBuilder::setCredentialStoreMaker(
        [secrets] { return std::make_unique<PersistentTestStore>(secrets); });
    BrelvikBuilder::instance()->construct();
}

// A material to store(): its id, name and price, with the impact and the
// hours class the formula figures need.
inline RawMaterial pricedMaterial(qint64 id, const char *name, double price)
{
    RawMaterial m;
    m.Id = id;
    m.Name = QString::fromLatin1(name);
    m.ArtPrice = price;
    m.Impact = 100;
    m.ClassHr = 10;
    return m;
}

// The main presenter bound from its form over the composition root's stores,
// in the test's isolated home, with its requests answered from a script.
// Call start() from initTestCase, then store() the materials the test needs:
// they are saved in the materials database and loaded into the list.
class StartedPresenter
{
public:
    void start()
    {
        constructRoot(m_program.path());
        if (QTest::currentTestFailed())
            return;
        if (beforeForm)
            beforeForm();
        form = std::make_unique<MainForm>(true, false);
        QVERIFY(presenter());
        QVERIFY(grid());
        QTRY_COMPARE(globalText("StockDir"), globalText("Directory") + "Stock/");
        requests = std::make_unique<ScriptedRequests>(presenter());
    }

    // Each material gets the record position of a new one; the stored
    // materials are answered in the given order.
    void store(const QList<RawMaterial> &materials)
    {
        const QString file = globalText("MaterialsFile");
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QVERIFY(QDir().mkpath(globalText("FormulasDir")));
        // The store follows the path Value from its next change on.
        global("MaterialsFile") = file;
        IRMService *rm = rmService();
        rm->loadMaterials();
        for (RawMaterial m : materials) {
            m.Position = -1;
            QVERIFY(rm->saveMaterial(m, false));
        }
        global("Initialized") = 1;
        global("MaterialsFile") = file;
        for (const RawMaterial &m : materials) {
            const RawMaterial saved = rm->materialByName(QString(m.Name), false);
            QVERIFY(saved.isValid());
            stored.append(saved);
        }
    }

    // Opens in grid column `column` a formula of that name and code that holds
    // the first two stored materials in the given quantities.
    void putFormula(int column, const QString &name, const QString &code, double first,
                    double second)
    {
        auto *lines = new FormulaData(QString());
        lines->lines << MaterialPair(stored.at(0), first) << MaterialPair(stored.at(1), second);
        Formula f(lines, Formular());
        f.Name = name;
        f.Code = code;
        grid()->openFormula(f, column);
    }

    BrelvikPresenter *presenter() const { return form ? form->presenter() : nullptr; }
    FormulaGridModel *grid() const { return form ? form->gridModel() : nullptr; }

    // Runs after the composition root is built and before the form binds the
    // presenter (which starts the network thread): settings the services
    // read when they are made go here.
    std::function<void()> beforeForm;
    QString programFolder() const { return m_program.path(); }

    std::unique_ptr<MainForm> form;
    std::unique_ptr<ScriptedRequests> requests;
    QList<RawMaterial> stored;

private:
    QTemporaryDir m_program;
};
