#pragma once

#include "KVFileFormulasService.h"
#include "KVFileRMService.h"
#include "MeasureUnits.h"
#include "ServicePointers.h"
#include "Singleton.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A materials database and a formula store in one temporary folder, installed
// as the process-wide stores for as long as the fixture lives. The unit table
// gets grams and kilograms, both units set to grams.
struct GridStores
{
    QTemporaryDir dir;
    std::unique_ptr<KVFileRMService> materials;
    std::unique_ptr<KVFileFormulasService> formulas;

    GridStores()
    {
        materials = std::make_unique<KVFileRMService>(path("ModifiedMaterials.ini"), path("USR1.DAT"),
                                                      path("Backups"), path("BACKUP.DAT"),
                                                      path("UpdateOptions.ini"));
        materials->loadMaterials();
        QDir(dir.path()).mkpath(QStringLiteral("Formulas"));
        formulas = std::make_unique<KVFileFormulasService>(path("Formulas"), path("USR1FORM.DAT"));
        formulas->setArchiveDir(dir.path() + QStringLiteral("/Archive/"));
        formulas->setRecoveryDir(dir.path() + QStringLiteral("/Recovery/"));
        formulas->setMaterialsService(materials.get());
        rmService = materials.get();
        formulasService = formulas.get();
        useUnits(QStringLiteral("g"), QStringLiteral("g"));
    }
    ~GridStores()
    {
        rmService = nullptr;
        formulasService = nullptr;
        useUnits(QStringLiteral("g"), QStringLiteral("g"));
    }
    GridStores(const GridStores &) = delete;
    GridStores &operator=(const GridStores &) = delete;

    // Selects the displayed and the stored weight unit.
    static void useUnits(const QString &displayed, const QString &stored)
    {
        MeasureUnits *units = Singleton<MeasureUnits>::instance();
        units->addUnit(QStringLiteral("g"), QStringLiteral("gram"), 1, QStringLiteral("weight"));
        units->addUnit(QStringLiteral("kg"), QStringLiteral("kilogram"), 1000, QStringLiteral("weight"));
        units->setStoredUnit(stored);
        units->setDisplayedUnit(displayed);
    }

    // Saves a material (price in the stored currency per stored unit) and
    // answers the store's record of it.
    RawMaterial add(qint64 id, const QString &name, double price = 0, const QString &stockRef = QString())
    {
        RawMaterial m;
        m.Id = id;
        m.Name = name;
        m.StockRef6 = stockRef.isEmpty() ? QStringLiteral("RM%1").arg(id) : stockRef;
        m.CLass2 = QStringLiteral("FA");
        m.ArtPrice = price;
        m.calculateGuid();
        if (!materials->saveMaterial(m, false))
            qFatal("material not saved");
        return materials->materialById(id);
    }

    QString path(const QString &name) const { return dir.filePath(name); }
};
