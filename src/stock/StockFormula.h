#pragma once

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QMetaType>
#include <QSharedData>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

#include "MaterialPair.h"

// The values of one formula sent to stock.
class StockFormulaData : public QSharedData
{
public:
    virtual ~StockFormulaData() = default;

    QString name;
    double total = 0.0;
    QDateTime time;
    bool deducted = false;
    bool canceled = false;
    QDateTime doneTime;
    // The materials with their amounts. A formula read from the log keeps
    // its lines as Ids and amounts in `pendingLines` until its materials are
    // first asked for; `lookup` then makes them.
    mutable QList<MaterialPair> materials;
    mutable QVector<QPair<qint64, double>> pendingLines;
    std::function<RawMaterial(qint64 id)> lookup;
    QString note;
    qint64 number = -1;
    QString worksheet;
};

// A compounded batch waiting to be taken out of stock, as one line of the
// stock-formulas log. Copies share one block explicitly: a formula marked
// through one copy is marked in all of them.
class StockFormula
{
public:
    // Finds a material by its Id for the line reader.
    using MaterialLookup = std::function<RawMaterial(qint64 id)>;

    StockFormula();
    // The total becomes the sum of the amounts.
    StockFormula(const QString &name, const QList<MaterialPair> &materials, const QDateTime &time,
                 bool deducted, bool canceled, const QDateTime &doneTime, const QString &note,
                 qint64 number);
    // Reads one line of the log. Each material comes from `lookup` when the
    // materials are first asked for (writing the line back asks for none); a
    // material the lookup does not know (or every material, without a lookup)
    // is kept as a record holding only its Id, so that the line is written
    // back unchanged.
    explicit StockFormula(const QString &line, const MaterialLookup &lookup = MaterialLookup());
    StockFormula(const StockFormula &other);
    StockFormula &operator=(const StockFormula &other);
    virtual ~StockFormula();

    QString name() const { return d->name; }
    void setName(const QString &name) { d->name = name; }
    double total() const { return d->total; }
    void setTotal(double total) { d->total = total; }
    QDateTime time() const { return d->time; }
    void setTime(const QDateTime &time) { d->time = time; }
    bool isDeducted() const { return d->deducted; }
    // Setting one mark clears the other.
    void setDeducted(bool deducted);
    bool isCanceled() const { return d->canceled; }
    void setCanceled(bool canceled);
    QDateTime doneTime() const { return d->doneTime; }
    void setDoneTime(const QDateTime &doneTime) { d->doneTime = doneTime; }
    QString note() const { return d->note; }
    // The note goes into the log as it stands: each line break becomes one
    // blank and "!&" (the end of the done part) becomes "!_".
    void setNote(const QString &note) { d->note = storableNote(note); }
    qint64 number() const { return d->number; }
    void setNumber(qint64 number) { d->number = number; }
    QString worksheet() const { return d->worksheet; }
    QList<MaterialPair> materials() const { return materialList(); }
    // Also sets the total to the sum of the amounts.
    void setMaterials(const QList<MaterialPair> &materials);

    double materialsTotal() const;
    // The amount of the first entry that is the same material, 0 when none is.
    double amountOf(const RawMaterial &material) const;
    bool containsMaterial(const RawMaterial &material) const;

    // The stored line without line end.
    QString toLine() const;

    // "05/Mar/21@ 14:07:09"; empty for an invalid date and time.
    static QString dateTimeText(const QDateTime &dateTime);
    // A date as the log may hold it: "yyyy/MM/dd", "dd/MM/yy", "dd.MM.yy",
    // "ddd-dd-MMM-yy", or "dd/MMM/yy" with an English month name; years
    // before 1990 are moved on by a century.
    static QDate stockDate(const QString &text);
    // A note as setNote() keeps it: one line, without "!&".
    static QString storableNote(const QString &note);

    // True when both share one block.
    bool isSharedWith(const StockFormula &other) const { return d == other.d; }

private:
    // The materials, made from the pending lines first when there are any.
    const QList<MaterialPair> &materialList() const;

    QExplicitlySharedDataPointer<StockFormulaData> d;
};

Q_DECLARE_METATYPE(StockFormula)
