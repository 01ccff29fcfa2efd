#pragma once

#include "RMFilterResult.h"
#include "RawMaterial.h"
#include "Task.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

class MarkableMaterialsModel;

// Filtered lists of materials, computed in parallel on the global thread pool.
//
// The materials are either a list given at construction or the rows of a
// materials list model; over a model every scanned row's mark is written
// (true when the row failed) and the model's filtered() is emitted once.
// Every question blocks the calling thread until the scan is done. An answer
// is in list order, the same for every thread count; it holds the places of
// the materials that passed, and makes their records only when asked
// (RMFilterResult::materials()).
//
// A filter lives for one question: build it, ask, drop it.
class RMFilter
{
public:
    enum Option {
        StockOnly = 0x0001,
        NaturalOnly = 0x0002,
        FlavourOnly = 0x0004,
        PerfumeApplication = 0x0008,
        FlavourApplication = 0x0010,
        SolubleInWater = 0x0020,
        SolubleInEthanol = 0x0040,
        SolubleInPropyleneGlycol = 0x0080,
        SolubleInFixedOil = 0x0100,
        SolventOnly = 0x0200,
        QuenarisOnly = 0x0400,
        NorvexOnly = 0x0800,
        SolutionsOnly = 0x1000,
        UserMaterialsOnly = 0x2000,
        AllergenFree = 0x4000,
    };
    Q_DECLARE_FLAGS(Options, Option)

    // Which fields of a material a search looks at.
    enum SearchOption {
        SearchAll = 0,
        SearchNames = 1,
        SearchOdour = 2,
        SearchTherapy = 3,
        SearchState = 4,
        SearchOdosetClass = 5,
        SearchCas = 6,
        SearchFema = 7,
        SearchStockNumber = 8,
        SearchStockItems = 9,
        SearchFlavourItems = 10,
        SearchSolubleWater = 11,
        SearchSolubleEthanol = 12,
        SearchSolublePG = 13,
        SearchSolubleOil = 14,
    };

    // A filter over the rows of `model` (not owned).
    explicit RMFilter(MarkableMaterialsModel *model);
    // A filter over the given materials (records shared, not copied; a list
    // handed over as a temporary is taken).
    explicit RMFilter(QList<RawMaterial> materials);

    // The materials that pass every selected test; `application` (counted
    // from 1) is read by the two application tests only. With no option set
    // nothing is scanned: the model's marks are cleared and the own list is
    // answered whole.
    RMFilterResult apply(QFlags<Option> options, int application) const;

    // The materials whose class code is similar to the reference's.
    RMFilterResult similarTo(const RawMaterial &reference) const;

    // The materials whose search text of `kind` holds every word of `text`
    // (any case). `unmarkedOnly` leaves rows already marked as they are (over
    // a list it answers nothing).
    RMFilterResult search(const QString &text, SearchOption kind, bool excludeSolutions,
                          bool excludeCompounds, bool unmarkedOnly) const;

    // Declarable allergens: a labelling requirement in Safty, or one of the
    // listed allergen names in Name.
    static bool isAllergen(const RawMaterial &material);

    // The text trimmed, in upper case, cut at every separator; consecutive
    // separators give empty words.
    static QVector<QString> searchWords(const QString &text);

    // Number of ranges a scan is cut into; 0 (the default) means the ideal
    // thread count of the machine.
    void setThreadCount(int threads) { m_threads = threads; }
    int threadCount() const;

private:
    // True when the material is to be left out.
    using Rule = std::function<bool(const RawMaterial &)>;

    RMFilterResult scan(const Rule &excluded, bool unmarkedOnly) const;
    // The places of the range's materials that pass, ascending.
    QVector<int> scanRange(const Task &task, const Rule &excluded, bool unmarkedOnly) const;

    // Shared with the caller's list: a record object is costly to build, so
    // the filter makes none.
    QList<RawMaterial> m_materials;
    MarkableMaterialsModel *m_model = nullptr;
    int m_threads = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RMFilter::Options)
