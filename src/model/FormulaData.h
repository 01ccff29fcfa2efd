#pragma once

#include "MaterialPair.h"
#include "RawMaterial.h"

#include <QList>
#include <QSharedData>
#include <QString>
#include <QVector>

#include <functional>

// The most lines a formula read from a file or received from elsewhere may
// have; larger ones are refused before any line is built, since every line
// holds a material record.
constexpr int maxFormulaLines = 650;

// The lines block of a formula (its lines and its full memo), shared by every
// Formula that holds it. Made with reference count 0; the formula that takes
// it raises it.
struct FormulaData : public QSharedData
{
    // Answers the material of a record Id, or an empty material when there is none.
    using MaterialLookup = std::function<RawMaterial(qint64 id)>;

    FormulaData() = default;
    explicit FormulaData(const QString &memo);
    // Lines from material record Ids and quantities, each Id looked up in the
    // process-wide materials source (MaterialSource.h). Vectors of different lengths give the
    // lines of the shorter one and a warning.
    FormulaData(const QVector<qint32> &cv, const QVector<double> &qv, const QString &memo);
    // The same with an explicit look-up.
    FormulaData(const QVector<qint32> &cv, const QVector<double> &qv, const QString &memo,
                const MaterialLookup &lookup);

    int count() const { return lines.size(); }

    QList<MaterialPair> lines;
    QString memo;
    bool imported = false;
};
