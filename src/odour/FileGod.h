#pragma once

#include "FormulaValues.h"
#include "Odosets.h"
#include "RawMaterial.h"

#include <QDebug>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QObject>
#include <QString>

#include <unordered_map>

// The classic odour engine: a table with one entry of scores per material,
// filled from the words of a description (parseDescription) and from a class
// by class comparison with an odour target (selectMaterials); quantify then
// picks materials by falling total and gives each an amount.
//
// The tuning numbers come from the "GODVariables" section of the wizard's
// definitions file, read at every call, each with a built-in default.
//
// An object belongs to the thread that uses it.
class FileGod : public QObject
{
    Q_OBJECT

public:
    // Positions of the five numbers of an entry.
    enum Field { DescriptionScore = 0, ClassScore = 1, Total = 2, Spare1 = 3, Spare2 = 4 };

    struct Item
    {
        double numbers[5] = {}; // see Field
        // The material's shared block, taken when the entry was made; kept
        // instead of a whole record, which would take some kilobytes.
        QExplicitlySharedDataPointer<RawMaterialData> block;

        // The material of the entry (sharing its fields with the caller's).
        RawMaterial material() const { return RawMaterial(block.data()); }
        double descriptionScore() const { return numbers[DescriptionScore]; }
        double classScore() const { return numbers[ClassScore]; }
        double total() const { return numbers[Total]; }
    };

    explicit FileGod(QObject *parent = nullptr);
    ~FileGod() override;

    // The five numbers of the material's entry (see Field), made with zeros
    // when missing. The address stays valid for the object's life, also while
    // further entries are added.
    double *itemFor(const RawMaterial &material);
    // The entry of a material, or null; creates nothing.
    const Item *find(const RawMaterial &material) const;
    int count() const { return int(m_table.size()); }

    // Adds word scores to the materials whose name or texts hold words of
    // the description: early words and early occurrences weigh most, and a
    // word found in the name counts several times.
    void parseDescription(const QString &description, const QList<RawMaterial> &materials);
    // Adds class scores: rewards classes the material shares with the target
    // and penalises those the target lacks.
    void selectMaterials(const Odosets &target, const QList<RawMaterial> &materials);
    // Picks materials by falling total and gives each an amount from its
    // dominant class and what is left of the target there. Raw amounts.
    FormulaValues quantify(Odosets target, const QList<RawMaterial> &materials, int countLimit);

private:
    friend QDebug operator<<(QDebug debug, const FileGod &god);

    // The identity of a material as a table key: equal when both guids are
    // set and equal, else when the Ids are; hashed by the guid.
    struct Key
    {
        RawMaterial::GUID guid;
        qint64 id;
        bool operator==(const Key &other) const
        {
            return guid != 0 && other.guid != 0 ? guid == other.guid : id == other.id;
        }
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const { return key.guid; }
    };
    static Key keyOf(const RawMaterial &material);

    // Node-based: entries never move while others are added.
    std::unordered_map<Key, Item, KeyHash> m_table;
};

// "descriptionScore classScore total spare spare"
QDebug operator<<(QDebug debug, const FileGod::Item &item);
// One line per entry, in the form above.
QDebug operator<<(QDebug debug, const FileGod &god);
