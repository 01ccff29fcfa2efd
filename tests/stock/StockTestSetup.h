#pragma once

#include "Currency.h"
#include "KVFileRMService.h"
#include "MeasureUnits.h"
#include "RawMaterial.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestMaterials.h"

#include <QString>

#include <memory>

// The set-up the stock window and its presenter are tested in.

// Grams stored and shown, kilograms offered, prices at an exchange rate of 1.
inline void useGramsAtRateOne()
{
    MeasureUnits *units = Singleton<MeasureUnits>::instance();
    units->addUnit("g", "grams", 1, "weight");
    units->addUnit("kg", "kilograms", 1000, "weight");
    units->setStoredUnit(QStringLiteral("g"));
    units->setDisplayedUnit(QStringLiteral("g"));
    Singleton<Currency>::instance()->setExchangeRate(1.0);
}

// A materials store over new files in `folder`, loaded and made the
// program's materials service.
inline std::unique_ptr<KVFileRMService> openMaterialsIn(const QString &folder)
{
    auto store = std::make_unique<KVFileRMService>(
        folder + "/ModifiedMaterials.ini", folder + "/USR1.DAT", folder + "/Backups",
        folder + "/BACKUP.DAT", folder + "/Update.ini");
    store->loadMaterials();
    setRmService(store.get());
    return store;
}

// Saves a material of that id, name, price and stock reference into `store`
// and answers it as the store holds it.
inline RawMaterial saveStockMaterial(KVFileRMService &store, qint64 id, const QString &name,
                                     double price, const QString &stockRef,
                                     const QString &class2 = QStringLiteral("FA"),
                                     bool hidden = false)
{
    RawMaterial m = makeTestMaterial(id, name);
    m.StockRef6 = stockRef;
    m.CLass2 = class2;
    m.ArtPrice = price;
    m.Hidden = hidden;
    // The identity follows the stock reference.
    m.calculateGuid();
    store.saveMaterial(m, false);
    return store.materialById(id);
}
