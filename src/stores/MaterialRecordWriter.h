#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <vector>

#include "KVFileRMService.h"
#include "MaterialsJournal.h"
#include "RawMaterial.h"
#include "RawMaterialData.h"

#include <QExplicitlySharedDataPointer>

// The saves of an open batch: the records to write, by record number, and what
// the indexes and the saved materials' numbers were before the batch's first save.
struct KVFileRMService::SaveBatch
{
    struct Before
    {
        // The saved material's values (a whole record object would weigh
        // kilobytes for each save of a large batch).
        QExplicitlySharedDataPointer<RawMaterialData> values;
        qint64 position;
        qint64 id;
        RawMaterial::GUID guid;
    };

    // What an index held under a key before the batch changed it.
    template<typename Key> struct Held
    {
        QHash<Key, RawMaterial *> *index;
        Key key;
        RawMaterial *entry; // null: the key was absent
    };

    int depth = 0;
    bool started = false; // the first save has begun noting what it changes
    QString path;
    qint64 size = 0; // of the file once the records are written
    std::map<qint64, QByteArray> records;
    QList<int> marks; // Ids to mark modified once written
    std::vector<Before> before;
    // Every change to the indexes since the batch's first save, in order.
    std::vector<Held<qint64>> heldIds;
    std::vector<Held<QString>> heldKeys;

    void note(QHash<qint64, RawMaterial *> &index, qint64 key)
    {
        heldIds.push_back({ &index, key, index.value(key) });
    }
    void note(QHash<QString, RawMaterial *> &index, const QString &key)
    {
        heldKeys.push_back({ &index, key, index.value(key) });
    }
    template<typename Key> static void undo(std::vector<Held<Key>> &held)
    {
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            if (it->entry)
                it->index->insert(it->key, it->entry);
            else
                it->index->remove(it->key);
        }
        held.clear();
    }
};

// Writes the materials of a materials store back to its materials file, one
// record in place at a time or a batch of them through one journal, and keeps
// the store's indexes, loop file and modification marks in step.
class MaterialRecordWriter
{
public:
    explicit MaterialRecordWriter(KVFileRMService &store);

    bool save(RawMaterial &material, bool markModified);
    void beginBatch();
    bool commitBatch();
    // Before a load: the open batch's saves give way to the file's content.
    void dropBatchRecords();

private:
    void writeLoopFile();
    // Writes whole records in place through the journal; failures are logged.
    bool writeRecords(const QString &path, const std::vector<MaterialsJournal::Record> &records);
    void startBatchRecords();
    void rollBack(KVFileRMService::SaveBatch &batch);

    KVFileRMService &m_store;
};
