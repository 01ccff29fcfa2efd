#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "BackupPoint.h"
#include "Dilutions.h"
#include "MaterialLists.h"
#include "MaterialSource.h"
#include "RawMaterial.h"

// The materials database as the rest of the program sees it. The one
// implementation is KVFileRMService.
//
// Look-ups that answer a reference hand out the store's own entry: it shares
// its values with every other copy of the material, and stays valid until the
// store loads another database. A look-up that finds nothing answers an empty
// (not valid) material and leaves the store as it was.
class IRMService : public MaterialSource
{
public:
    ~IRMService() override = default;

    // Reads the materials file; answers the visible materials.
    virtual QList<RawMaterial> loadMaterials() = 0;

    virtual QList<RawMaterial> visibleMaterials() = 0;
    virtual QList<RawMaterial> hiddenMaterials() = 0;
    virtual QList<RawMaterial> allMaterials() = 0;

    RawMaterial &materialById(qint64 id) override = 0;
    virtual RawMaterial &materialByGuid(RawMaterial::GUID guid) = 0;
    // The stock reference is trimmed and its '*' marks are ignored.
    virtual RawMaterial &materialByStockRef(const QString &stockRef) = 0;
    // A copy of the material with that SKU ('*' marks ignored).
    virtual RawMaterial materialBySku(const QString &sku) = 0;
    // Computes the material's guid and keeps the material under it, in memory only.
    virtual RawMaterial &cacheMaterial(RawMaterial &material) = 0;
    // True when one of the reference materials carries a price above 1.
    virtual bool hasReferencePrices() = 0;
    // True once a material has been saved with the modified mark.
    virtual bool wasModified() = 0;
    // By name (" TM" ignored, any case); `partial` finds the first material
    // whose name contains the text, hyphens and blanks alike.
    virtual RawMaterial &materialByName(const QString &name, bool partial) = 0;

    // Writes the material's record. A material with a negative Position is new
    // and goes after the last record; one without an Id gets one. Sets
    // CreatedNow, and Position and Id where they are assigned.
    virtual bool saveMaterial(RawMaterial &material, bool markModified) = 0;
    // Renames a material, keeping the old name in its synonyms.
    virtual bool renameMaterial(int id, const QString &newName) = 0;
    // Writes an independent copy of `material` over the stored material with
    // the same Id, or as a new record when there is none.
    virtual bool replaceMaterial(const RawMaterial &material) = 0;
    virtual bool isMarkedModified(int id) = 0;
    virtual void setMarkedModified(int id, bool mark) = 0;
    // The next Id for one of the user's own materials, from 100000 up.
    virtual qint64 nextUserMaterialId() = 0;

    // Saves between beginSaveBatch and commitSaveBatch are checked, numbered
    // and indexed at once, as single saves are, but reach the file together
    // in one write at the outermost commit. A commit that cannot write leaves
    // the file as it was, takes the batch's materials out of the indexes again
    // and answers false. Without a store that batches, saves are written one
    // by one and the commit answers true.
    virtual void beginSaveBatch() { }
    virtual bool commitSaveBatch() { return true; }
    // Saves every material of the list in one batch; false when one of them
    // was refused or the file could not be written.
    virtual bool saveMaterials(QList<RawMaterial> &materials, bool markModified)
    {
        beginSaveBatch();
        bool saved = true;
        for (RawMaterial &material : materials)
            saved = saveMaterial(material, markModified) && saved;
        return commitSaveBatch() && saved;
    }

    // Merges the maker's catalogue files (or one dropped materials CSV file,
    // creating what is new when `createNew`) into the database.
    // The catalogue and backup operations answer "nothing done" unless the
    // store overrides them, so that stand-ins of the store need not.
    virtual bool mergeCatalog(bool /*createNew*/, const QString & /*materialsCsv*/)
    {
        return false;
    }
    // Numbered zip backups of the materials and loop files, and their records.
    virtual QList<BackupPoint> listBackups() { return {}; }
    virtual bool zipBackup() { return false; }
    virtual bool restoreBackup(const BackupPoint & /*point*/, const QString & /*targetFolder*/)
    {
        return false;
    }
    virtual void trimBackups(int /*keep*/) { }
    // The option word of the database update.
    virtual bool customOptions(unsigned int &options)
    {
        options = 0;
        return false;
    }
    virtual bool setCustomOptions(unsigned int /*options*/) { return false; }

    // Filtered lists of the visible materials, the material of a stock number
    // and the dilution operations, all answered from the operations above.
    virtual QList<RawMaterial> naturalMaterials() { return MaterialLists::naturalMaterials(*this); }
    virtual QList<RawMaterial> flavourMaterials() { return MaterialLists::flavourMaterials(*this); }
    virtual QList<RawMaterial> stockMaterials() { return MaterialLists::stockMaterials(*this); }
    virtual QList<RawMaterial> norvexMaterials() { return MaterialLists::norvexMaterials(*this); }
    virtual QList<RawMaterial> quenarisMaterials()
    {
        return MaterialLists::quenarisMaterials(*this);
    }
    virtual RawMaterial materialForSku(const QString &stockNumber)
    {
        return MaterialLists::materialForSku(*this, stockNumber);
    }
    virtual QList<RawMaterial> dilutionsOf(const RawMaterial &material)
    {
        return Dilutions::dilutionsOf(*this, material);
    }
    virtual RawMaterial diluentOf(const RawMaterial &solution)
    {
        return Dilutions::diluentOf(*this, solution);
    }
    virtual DilutionParts parseDilution(const RawMaterial &material)
    {
        return Dilutions::parseDilution(*this, material);
    }
};
