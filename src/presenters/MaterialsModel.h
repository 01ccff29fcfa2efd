#pragma once

#include "MarkableMaterialsModel.h"
#include "RawMaterial.h"

#include <QList>
#include <QVector>

// The list model behind the program's lists of materials: one column, one
// row per material in a fixed order, shown as the material's name with a
// tooltip, with the material's Id and hidden flag in roles of their own and
// one mark per row that says whether the last material filter left the row
// out. The owner of a list fills it; the material filter writes the marks.
class MaterialsModel : public MarkableMaterialsModel
{
    Q_OBJECT
public:
    using Materials = QList<RawMaterial>;

    enum Role { IdRole = 457, HiddenRole = 458 };

    explicit MaterialsModel(QObject *parent = nullptr);
    ~MaterialsModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // MarkRole stores the row's mark and emits nothing; it may be called from
    // the filter's pool threads, one thread per row. Other roles store nothing.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The record of an index of this model (map proxy indexes first); an empty
    // record for an invalid index or a row out of range.
    RawMaterial &material(const QModelIndex &index) override;

    // The first row whose material has this Id, or an invalid index.
    QModelIndex indexOfId(int id) const;

    // The row's name in upper case, the sort key of the lists over this model
    // while they have no search word. Made once per row and kept until the
    // rows change or the row's data is announced changed, so that every list
    // over the model shares it. An empty text for a row out of range.
    const QString &upperName(int row) const;
    // Whether upper-case name a is less than b's (rows in range), as their
    // texts compare: through the names' places in one sort of all of them
    // while neither row changed since, so that each list's sort compares
    // numbers.
    bool upperNameLess(int a, int b) const;

    // Removes every row.
    void clear();
    void clearMarks() override;

public slots:
    // Replaces the list; the same Ids in the same order only refresh the rows
    // (marks and selection stay).
    void setMaterials(Materials materials);
    // Appends a valid material whose Id is not listed yet.
    void appendMaterial(RawMaterial rm);
    // Removes the first row with the material's Id.
    void removeMaterial(RawMaterial rm);

private:
    bool isRow(const QModelIndex &index) const;
    QString toolTip(const RawMaterial &material) const;
    void forgetUpperNames(int first = 0, int last = -1) const;

    // Shares its records with the list given to setMaterials(): a record
    // object is costly to build, so the rows make none of their own.
    QList<RawMaterial> m_materials;
    // As long as m_materials. Never shared or reallocated while a filter runs,
    // so rows can be marked from several threads at once.
    QVector<bool> m_marks;

    // upperName()'s keys and which of them are made, as long as m_materials
    // once asked.
    mutable QVector<QString> m_upperNames;
    mutable QVector<bool> m_upperNameMade;
    // Each row's place among the upper-case names of one sort of all rows
    // (equal names share one), -1 for a row changed since; empty until asked.
    mutable QVector<int> m_nameRanks;
};

// The item-model factory's creator, registered as "MaterialsModel".
QAbstractItemModel *createMaterialsModel(QObject *parent);
