/*
 * Picks the materials that pass a set of options, resemble a reference or hold the words of a
 * search, from a list or from a model's rows. apply(), similarTo() and search() each turn their
 * question into a rule that is true for a material to be left out, and hand it to scan(). That
 * cuts the rows into ranges, runs scanRange() over them on several threads and joins the places
 * found. Over a model the scan also writes marks, which a later search with unmarkedOnly reads. A
 * rule runs on several threads at once, so it must only read what it shares.
 */
#include "RMFilter.h"

#include "MarkableMaterialsModel.h"
#include "MaterialFilters.h"

#include <QStringList>
#include <QThread>
#include <QVarLengthArray>
#include <QtConcurrent>

#include <utility>

namespace {

// The declarable allergens of the cosmetics rules, four of them under two names.
const QStringList &allergenNames()
{
    // Names stay in lower case, because isAllergen() lowers the material's name and then compares
    // exactly; an entry with a capital would never match.
    static const QStringList names = {
        "amyl cinnamal",
        "amylcinnamyl alcohol",
        "benzyl alcohol",
        "benzyl salicylate",
        "cinnamyl alcohol",
        "cinnamal",
        "citral",
        "coumarin",
        "eugenol",
        "geraniol",
        "hydroxycitronellal",
        "hydroxyisohexyl 3-cyclohexene carboxaldehyde",
        "isoeugenol",
        "anise alcohol",
        "anisyl alcohol",
        "benzyl cinnamate",
        "benzyl benzoate",
        "citronellol",
        "farnesol",
        "hexyl cinnamal",
        "lilial",
        "butylphenyl methylpropional",
        "limonene",
        "linalool",
        "methyl 2-octynoate",
        "isomethyl ionone",
        "evernia prunastri",
        "evernia furfuracea",
        "oakmoss",
        "treemoss",
    };
    return names;
}

bool isSeparator(QChar c)
{
    // The percent sign is not among these, so "10%" stays one word, while "2-octynoate" is cut
    // into "2" and "OCTYNOATE".
    static const QString separators = QStringLiteral(" .,-@#^&*()_+=|\\/?><':;~{}[]\"");
    return separators.contains(c);
}

// A search word, found without regard to case exactly as QString::contains
// with Qt::CaseInsensitive finds it, but quicker: only the places where the
// first character can match (the same letter in either case, or any
// character outside ASCII) are compared in full.
class WordMatcher
{
public:
    // The word must not be empty, since its first character is read here; search() drops empty
    // words beforehand.
    explicit WordMatcher(const QString &word)
        : m_word(word)
    {
        const QChar first = word.at(0);
        // Half of a surrogate pair cannot be case-folded on its own, so such a word is left to
        // QString::contains in isIn().
        m_plain = !first.isSurrogate();
        m_first = first.toCaseFolded().unicode();
    }

    bool isIn(const QString &text) const
    {
        const int length = m_word.size();
        const int last = text.size() - length;
        if (last < 0)
            return false;
        if (!m_plain)
            return text.contains(m_word, Qt::CaseInsensitive);
        const ushort *chars = text.utf16();
        // The last possible start is included: a word of 4 characters in a text of 10 is tried at
        // places 0 to 6.
        for (int i = 0; i <= last; ++i) {
            const ushort c = chars[i];
            // ASCII capitals are lowered by adding 32, so 'R' (82) meets a folded 'r' (114).
            // Characters from 0x80 up always get the full comparison, because some of them fold to
            // an ASCII letter, as the Kelvin sign does to 'k'.
            const bool candidate = c >= 0x80 || (c >= 'A' && c <= 'Z' ? c + 32 : c) == m_first;
            if (candidate && text.midRef(i, length).compare(m_word, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

private:
    QString m_word;
    ushort m_first = 0;
    bool m_plain = true;
};

// The fields that make up a material's search text of one kind. The search
// text is these fields joined by single blanks; since a search word never
// holds a blank, a word occurs in that text exactly when it occurs in one of
// the fields, so the fields are searched one by one and never joined.
class SearchFields
{
public:
    // Keeps pointers into the material and to its own m_derived, so the object must not outlive
    // the material nor be copied. For the stock, flavour and solubility kinds a material that
    // fails the test gets no fields at all; isEmpty() is then true and search() leaves it out.
    SearchFields(const RawMaterial &m, RMFilter::SearchOption kind)
    {
        switch (kind) {
        case RMFilter::SearchNames:
            add({ &m.Name, &m.Synonyms, &m.Contains, &m.OccursIn, &m.CatalogName });
            break;
        case RMFilter::SearchOdour:
            add({ &m.OdourDescription, &m.PerfumeUses, &m.FlavourUses, &m.OccursIn,
                  &m.BlendsWith });
            break;
        case RMFilter::SearchTherapy:
            add({ &m.TherapyUses, &m.TherapySafety, &m.TherapyActions, &m.TherapyNotes });
            break;
        case RMFilter::SearchState:
            add({ &m.State });
            break;
        case RMFilter::SearchOdosetClass:
            // Two characters at most are searched, so a longer search word finds nothing in this
            // kind.
            m_derived = m.CLass2.left(2);
            m_fields.append(&m_derived);
            break;
        case RMFilter::SearchCas:
            add({ &m.CasNo });
            break;
        case RMFilter::SearchFema:
            add({ &m.FEMA });
            break;
        case RMFilter::SearchStockNumber:
            add({ &m.StockRef6, &m.SKU });
            break;
        case RMFilter::SearchStockItems:
            if (MaterialFilters::isStockItem(m))
                addAll(m);
            break;
        case RMFilter::SearchFlavourItems:
            // Text that is not a whole number converts to 0 and fails the test like an empty
            // field.
            if (m.FEMA.value().toInt() > 0)
                addAll(m);
            break;
        case RMFilter::SearchSolubleWater:
            if (double(m.SolWater) > 0)
                addAll(m);
            break;
        case RMFilter::SearchSolubleEthanol:
            if (double(m.SolEtOH) > 0)
                addAll(m);
            break;
        case RMFilter::SearchSolublePG:
            if (double(m.SolPG) > 0)
                addAll(m);
            break;
        case RMFilter::SearchSolubleOil:
            if (double(m.SolFixOil) > 0)
                addAll(m);
            break;
        case RMFilter::SearchAll:
        default:
            addAll(m);
            break;
        }
    }

    // Joined by blanks, the text is empty only when it is one empty field.
    bool isEmpty() const
    {
        // Several empty fields do not count as empty, since their joined text would still hold
        // blanks. A search without words therefore passes a material with no names under
        // SearchNames, but leaves out one with no CasNo under SearchCas.
        return m_fields.isEmpty() || (m_fields.size() == 1 && m_fields.first()->isEmpty());
    }

    bool contains(const WordMatcher &word) const
    {
        for (const QString *field : m_fields) {
            if (word.isIn(*field))
                return true;
        }
        return false;
    }

private:
    void add(std::initializer_list<const Property<QString> *> properties)
    {
        for (const Property<QString> *p : properties)
            m_fields.append(&p->value());
    }

    void addAll(const RawMaterial &m)
    {
        add({ &m.Name, &m.StockRef6, &m.Synonyms, &m.Contains, &m.OccursIn, &m.CasNo, &m.FEMA,
              &m.TherapyUses, &m.TherapyActions, &m.TherapyNotes, &m.TherapySafety,
              &m.OdourDescription, &m.BlendsWith, &m.PerfumeUses, &m.FlavourUses, &m.SKU,
              &m.Suppliers });
        // The id is searched as decimal digits. It needs a string that lives as long as the
        // pointers, hence the member.
        m_derived = QString::number(qint64(m.Id));
        m_fields.append(&m_derived);
        add({ &m.CatalogName });
    }

    // The largest set, from addAll(), has 19 fields and fits the 20 inline places, so building
    // this for each material needs no heap memory for the pointers.
    QVarLengthArray<const QString *, 20> m_fields;
    QString m_derived;
};

// The selected tests are joined by "and": the first one that fails ends the check, and an option
// that is not set asks nothing.
bool passes(const RawMaterial &m, RMFilter::Options options, int application)
{
    using namespace MaterialFilters;
    if (options.testFlag(RMFilter::StockOnly) && !isStockItem(m))
        return false;
    if (options.testFlag(RMFilter::NaturalOnly) && !isNatural(m))
        return false;
    if (options.testFlag(RMFilter::FlavourOnly) && !isFlavour(m))
        return false;
    if (options.testFlag(RMFilter::PerfumeApplication) && !suitsPerfumeApplication(m, application))
        return false;
    if (options.testFlag(RMFilter::FlavourApplication) && !suitsFlavourApplication(m, application))
        return false;
    if (options.testFlag(RMFilter::SolubleInWater) && !isSolubleIn(m, Water))
        return false;
    if (options.testFlag(RMFilter::SolubleInEthanol) && !isSolubleIn(m, Ethanol))
        return false;
    if (options.testFlag(RMFilter::SolubleInPropyleneGlycol) && !isSolubleIn(m, PropyleneGlycol))
        return false;
    if (options.testFlag(RMFilter::SolubleInFixedOil) && !isSolubleIn(m, FixedOil))
        return false;
    if (options.testFlag(RMFilter::SolventOnly) && !isSolvent(m))
        return false;
    if (options.testFlag(RMFilter::QuenarisOnly) && !isQuenarisBase(m))
        return false;
    if (options.testFlag(RMFilter::NorvexOnly) && !isNorvex(m))
        return false;
    // The blanks around "in" matter: "Vanillin 10% in Ethanol" passes, but plain "Vanillin" does
    // not.
    if (options.testFlag(RMFilter::SolutionsOnly)
        && !m.Name.contains(QStringLiteral(" in "), Qt::CaseInsensitive))
        return false;
    // An id of 99999 is left out and 100000 passes.
    if (options.testFlag(RMFilter::UserMaterialsOnly) && qint64(m.Id) < 100000)
        return false;
    if (options.testFlag(RMFilter::AllergenFree) && RMFilter::isAllergen(m))
        return false;
    return true;
}

} // namespace

RMFilter::RMFilter(MarkableMaterialsModel *model)
    : m_model(model)
{
}

RMFilter::RMFilter(QList<RawMaterial> materials)
    : m_materials(std::move(materials))
{
}

int RMFilter::threadCount() const
{
    // A negative count is treated like 0, and the result is at least 1.
    return m_threads > 0 ? m_threads : std::max(QThread::idealThreadCount(), 1);
}

RMFilterResult RMFilter::apply(QFlags<Option> options, int application) const
{
    // Over a model the answer holds no rows in this case; the outcome is seen in the cleared marks
    // alone.
    if (!options) {
        if (m_model) {
            m_model->clearMarks();
            return RMFilterResult(m_model, {});
        }
        return RMFilterResult(m_materials);
    }
    // The test is turned round, because scan() expects a rule that says what to leave out.
    return scan(
        [options, application](const RawMaterial &m) { return !passes(m, options, application); },
        false);
}

// The reference gets no special treatment: if it is in the scanned list, isSimilarTo() decides
// about it as about the others.
RMFilterResult RMFilter::similarTo(const RawMaterial &reference) const
{
    const RawMaterial ref = reference;
    return scan([ref](const RawMaterial &m) { return !MaterialFilters::isSimilarTo(ref, m); },
                false);
}

RMFilterResult RMFilter::search(const QString &text, SearchOption kind, bool excludeSolutions,
                                bool excludeCompounds, bool unmarkedOnly) const
{
    // One matcher per word, made once; matchers are only read during the scan.
    QVector<WordMatcher> words;
    // Empty words come from neighbouring separators: "rose, oil" gives "ROSE", "" and "OIL". If no
    // word is left, the word test lets every material through and the other conditions decide.
    for (const QString &word : searchWords(text)) {
        if (!word.isEmpty())
            words.append(WordMatcher(word));
    }
    return scan(
        [words, kind, excludeSolutions, excludeCompounds](const RawMaterial &m) {
            const SearchFields fields(m, kind);
            if (fields.isEmpty())
                return true;
            // Every word must be found, but different words may be found in different fields.
            for (const WordMatcher &word : words) {
                if (!fields.contains(word))
                    return true;
            }
            if (excludeSolutions && m.Name.contains(QStringLiteral("%"), Qt::CaseInsensitive))
                return true;
            if (excludeCompounds
                && (m.Name.contains(QStringLiteral("#"), Qt::CaseInsensitive)
                    || m.Contains.contains(QStringLiteral("Compounded"), Qt::CaseInsensitive)))
                return true;
            return false;
        },
        unmarkedOnly);
}

RMFilterResult RMFilter::scan(const Rule &excluded, bool unmarkedOnly) const
{
    // The row count is taken once, so the rows must not be added or removed until the scan has
    // ended.
    const int n = m_model ? m_model->rowCount(QModelIndex()) : m_materials.size();
    const QVector<Task> tasks = Task::split(n, threadCount());

    // Every range but the first goes to the pool at once (started one by one
    // from the pool's own threads, the last ones would wait for the wake-up
    // of all before them); this thread scans the first meanwhile, then waits
    // for the others, running here any the pool has not started yet. The
    // places are joined range after range, so the answer is in list order
    // whatever the thread count.
    QVector<QFuture<QVector<int>>> others;
    others.reserve(tasks.size());
    for (int i = 1; i < tasks.size(); ++i) {
        // The rule is captured by reference and must stay alive until the range is done; the task
        // is captured by value, as the loop moves on.
        others << QtConcurrent::run([this, &excluded, unmarkedOnly, task = tasks.at(i)] {
            return scanRange(task, excluded, unmarkedOnly);
        });
    }
    QVector<int> places;
    if (!tasks.isEmpty())
        places = scanRange(tasks.first(), excluded, unmarkedOnly);
    for (QFuture<QVector<int>> &range : others)
        places += range.result();

    // Emitted after all ranges have finished, so a listener finds the marks complete.
    if (m_model) {
        emit m_model->filtered();
        return RMFilterResult(m_model, std::move(places));
    }
    return RMFilterResult(m_materials, std::move(places));
}

// The range is half open: begin 5 and end 10 cover rows 5 to 9. Places are collected in a local
// vector, so the threads share no result list.
QVector<int> RMFilter::scanRange(const Task &task, const Rule &excluded, bool unmarkedOnly) const
{
    QVector<int> passed;
    for (int row = task.begin; row < task.end; ++row) {
        if (m_model) {
            const QModelIndex index = m_model->index(row, 0);
            // A marked row keeps its mark and is missing from the answer, which lets searches
            // narrow each other: if the first marks 7 of 10 rows, the next looks at the other 3.
            if (unmarkedOnly && m_model->data(index, MarkableMaterialsModel::MarkRole).toBool())
                continue;
            const RawMaterial &m = m_model->material(index);
            // An invalid record never matches, and the rest of the range is
            // still scanned.
            const bool out = !m.isValid() || excluded(m);
            // Written for passing rows too, otherwise a mark from an earlier scan would stay on a
            // row that now passes.
            m_model->setData(index, out, MarkableMaterialsModel::MarkRole);
            if (!out)
                passed.append(row);
        } else {
            // A plain list has no marks to tell the rows apart, so nothing is answered.
            if (unmarkedOnly)
                continue;
            const RawMaterial &m = m_materials.at(row);
            if (m.isValid() && !excluded(m))
                passed.append(row);
        }
    }
    return passed;
}

bool RMFilter::isAllergen(const RawMaterial &material)
{
    if (material.Safty.contains(QStringLiteral("labelling requirement"), Qt::CaseInsensitive))
        return true;
    const QString name = material.Name.value().toLower();
    for (const QString &allergen : allergenNames()) {
        // Part of a name is enough: "Citral diethyl acetal" counts because it holds "citral".
        if (name.contains(allergen))
            return true;
    }
    return false;
}

QVector<QString> RMFilter::searchWords(const QString &text)
{
    const QString upper = text.trimmed().toUpper();
    QVector<QString> words;
    int start = 0;
    for (int i = 0; i < upper.size(); ++i) {
        // For "rose-oil" the hyphen at 4 closes "ROSE" and moves the start to 5.
        if (isSeparator(upper.at(i))) {
            words.append(upper.mid(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last separator is "OIL" in that example. An empty text gives one empty
    // word, so the result is never an empty vector.
    words.append(upper.mid(start));
    return words;
}
