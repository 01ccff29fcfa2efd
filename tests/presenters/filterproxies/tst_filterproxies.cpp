/*
 * Checks how FormulasProxyModel and MaterialsProxyModel filter, rank and sort the rows of their
 * source models. The helpers at the top build fixed source data, attach a proxy and read back the
 * names it shows in column 0. The test slots compare those names with a table of expected ones, or
 * with what a fresh proxy shows for the same input. Filter texts act on the proxy at once, while a
 * search word ranks names only from the next sort on, so the order of the calls matters in the
 * sorting cases. Later slots cover several proxies over one model, a source of the wrong class,
 * and creation through the factory.
 */
#include "Factory.h"
#include "FormulasModel.h"
#include "FormulasProxyModel.h"
#include "Logger.h"
#include "MaterialsModel.h"
#include "MaterialsProxyModel.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestMaterials.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// One saved formula in plain values. The names, codes, memos and dates are chosen so that each
// filter text in patterns_data hits a known set of rows, so a changed value here can change the
// expected lists there.
struct FormulaRow
{
    const char *name;
    const char *code;
    const char *memo;
    // Filters can match the date as text with two-digit month, day and year: 2021-01-05 is found
    // by "01/05/21".
    QDate created;
    // A deleted row is shown only in recycle-bin mode, and a live row only outside it.
    bool deleted;
    // A row with this flag is left out of the list given to showOnly(), so no text finds it until
    // showAll() is called. "Rose Binned Hidden" has both flags and stays out of sight even in the
    // recycle bin.
    bool searchHidden;
};

// The saved formulas of the filter cases: live ones, one in the recycle bin,
// and one of each kind left out by a deep search.
const QList<FormulaRow> &formulaRows()
{
    // "rose" stands in the name of some rows and only in the memo of others, such as "Lavender
    // Field". "Propyl Accord" holds "ro" but not "ros", which tells the wildcard "ros*" from the
    // regular expression "ros*".
    static const QList<FormulaRow> rows = {
        { "Summer Garden", "SG-01", "Rose and jasmine heart", QDate(2021, 1, 5), false, false },
        { "ROSE TEA", "RT-2", "", QDate(2021, 12, 15), false, false },
        { "Rosy Dawn", "RD/3", "peach skin", QDate(2020, 6, 30), false, false },
        { "Old Rose", "OR-4", "", QDate(2019, 2, 2), true, false },
        { "Lavender Field", "LF-5", "rose-oil trace", QDate(2022, 8, 8), false, false },
        { "Rose Hidden", "RH-6", "", QDate(2022, 8, 9), false, true },
        { "Rose Binned Hidden", "RB-7", "", QDate(2022, 8, 10), true, true },
        { "Propyl Accord", "PA-8", "", QDate(2023, 3, 3), false, false },
    };
    return rows;
}

// Gives the model every row, with ids from 1 in table order, and then narrows it to the rows a
// search would have found. The narrowing comes second because it picks from the formulas the model
// already holds.
void fillFormulas(FormulasModel &model)
{
    QList<Formular> list;
    QList<Formular> found;
    qint64 id = 1;
    for (const FormulaRow &row : formulaRows()) {
        // The time of day is fixed at nine, so the creation date does not depend on when the test
        // runs.
        const Formular f(row.name, row.code, row.memo, 0.0, QDateTime(row.created, QTime(9, 0)), 1,
                         id++, 0, row.deleted);
        list << f;
        if (!row.searchHidden)
            found << f;
    }
    model.setFormulas(list);
    model.showOnly(found);
}

// Builds a material with an id, a name and, if given, a CAS number. Tests that need other fields
// set them on the returned record.
RawMaterial material(qint64 id, const QString &name, const QString &casNo = QString())
{
    RawMaterial m = makeTestMaterial(id, name);
    m.CasNo = casNo;
    return m;
}

// Six materials that each carry a searchable text in a different field, so that a hit shows which
// field was looked at. For example "citronellol" stands only in the constituents of "ROSY
// ACETATE", and "petal" only in the odour description of "BENZYL ACETATE".
QList<RawMaterial> filterMaterials()
{
    RawMaterial roseOxide = material(1, "ROSE OXIDE", "16409-43-1");
    RawMaterial rosy = material(2, "ROSY ACETATE");
    rosy.Contains = "citronellol";
    RawMaterial benzyl = material(3, "BENZYL ACETATE", "140-11-4");
    benzyl.OdourDescription = "sweet, floral, jasmine petal";
    RawMaterial pea = material(4, "PHENYL ETHYL ALCOHOL", "60-12-8");
    pea.Synonyms = "2-phenylethanol; benzyl carbinol";
    RawMaterial hexenol = material(5, "CIS-3-HEXENOL");
    // "leaf alcohol" has a blank and "A-1234" a hyphen; the cases look for both as plain text.
    hexenol.Synonyms = "leaf alcohol";
    hexenol.StockRef6 = "A-1234";
    // Called after the synonyms and the stock reference are set, so that it works on the finished
    // record.
    hexenol.calculateGuid();
    RawMaterial propyl = material(6, "PROPYL ACETATE");
    return { roseOxide, rosy, benzyl, pea, hexenol, propyl };
}

// A proxy of either kind over its own filled source, set up as the list
// pages set theirs up.
struct FilteredList
{
    // Fills only the model that the chosen proxy reads and leaves the other one as constructed.
    // The recycle-bin mode is set before the proxy is attached, so the first filtering already
    // sees it. No sort is asked for, so the rows keep the order of the source.
    explicit FilteredList(bool ofFormulas, bool recycleBin = false)
    {
        if (ofFormulas) {
            fillFormulas(formulas);
            formulas.setRecycleBinMode(recycleBin);
            proxy.reset(new FormulasProxyModel);
            proxy->setSourceModel(&formulas);
        } else {
            materials.setMaterials(filterMaterials());
            proxy.reset(new MaterialsProxyModel);
            proxy->setSourceModel(&materials);
        }
        // Set on the proxy itself, because a filter text given later as a plain string keeps this
        // setting.
        proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    }

    // Both models are members so that they live as long as the proxy that points to one of them.
    FormulasModel formulas;
    MaterialsModel materials;
    // Declared last, so it is destroyed first, while its source model still exists. Held by the
    // base type because the tests use only calls that both proxies share.
    std::unique_ptr<QSortFilterProxyModel> proxy;
};

// Reads the display text of column 0 from top to bottom, so the result tells both which rows are
// shown and in which order. An empty proxy gives an empty list.
QStringList shownNames(const QAbstractItemModel &proxy)
{
    QStringList names;
    for (int row = 0; row < proxy.rowCount(); ++row)
        names << proxy.index(row, 0).data().toString();
    return names;
}

// Takes its own copy and sorts it, for comparisons where only the set of names counts. Repeated
// names stay in, so a row shown twice would still be noticed.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Sets the filter text the way a list's owner does; another syntax than the
// default comes with its own expression.
void setPattern(QSortFilterProxyModel &proxy, const QString &pattern, int syntax)
{
    // The string overload keeps the proxy's case sensitivity and reads the text as a regular
    // expression. A QRegExp object brings its own case sensitivity, so it has to be made
    // case-insensitive here or "ros*" as a wildcard would miss "ROSE TEA".
    if (syntax == QRegExp::RegExp)
        proxy.setFilterRegExp(pattern);
    else
        proxy.setFilterRegExp(QRegExp(pattern, Qt::CaseInsensitive, QRegExp::PatternSyntax(syntax)));
}

// Replaces the rows of the model with one material per name, with ids from 1 in list order. A
// second call on the same model starts again at 1. The names come back unchanged.
QStringList materialNames(const QStringList &names, MaterialsModel &model)
{
    QList<RawMaterial> list;
    qint64 id = 1;
    for (const QString &name : names)
        list << makeTestMaterial(id++, name);
    model.setMaterials(list);
    return names;
}

// `proxy` lists `model`, sorted by name as the list pages sort.
void sortByName(MaterialsProxyModel &proxy, MaterialsModel &model)
{
    proxy.setSourceModel(&model);
    proxy.sort(0);
}

// Loads the names into a new model and returns them in the order the proxy gives them under the
// search word. No filter is set, so every name comes back and only the order can differ.
QStringList sortedByRank(const QString &searchWord, const QStringList &names)
{
    MaterialsModel model;
    materialNames(names, model);
    MaterialsProxyModel proxy;
    proxy.setSourceModel(&model);
    // Has to come before sort(), since storing a word does not move any row by itself.
    proxy.setSearchWord(searchWord);
    proxy.sort(0);
    return shownNames(proxy);
}

QString logText(const QString &path)
{
    return QString::fromUtf8(fileBytes(path));
}

} // namespace

// QtTest calls each slot ending in _data first and then runs the slot of the same name once per
// row it added. The slots build their own models and proxies, so they can run alone or in any
// order; the default locale and the log file are the state that reaches beyond one slot.
class TestFilterProxies : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. It fixes the default locale, so that text made with it,
    // such as a date, does not follow the settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each row names the kind of proxy, the filter text, its syntax, the recycle-bin mode and the
    // names expected. The syntax travels as an int because that is a type QtTest can store in a
    // column without registration.
    void patterns_data()
    {
        QTest::addColumn<bool>("formulas");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("syntax");
        QTest::addColumn<bool>("recycleBin");
        QTest::addColumn<QStringList>("shown");

        const int re = QRegExp::RegExp;
        const QStringList live = { "Summer Garden", "ROSE TEA", "Rosy Dawn", "Lavender Field",
                                   "Propyl Accord" };
        QTest::newRow("formulas: empty pattern shows the live list") << true << "" << re << false
                                                                     << live;
        QTest::newRow("formulas: empty pattern in the recycle bin")
            << true << "" << re << true << QStringList { "Old Rose" };
        QTest::newRow("formulas: plain word in name or memo, any case")
            << true << "rose" << re << false
            << QStringList { "Summer Garden", "ROSE TEA", "Lavender Field" };
        QTest::newRow("formulas: plain word in the recycle bin")
            << true << "rose" << re << true << QStringList { "Old Rose" };
        // The dot stands for one character, so "ros." takes in "Rosy Dawn", which the plain word
        // "rose" leaves out.
        QTest::newRow("formulas: expression finds ROSE and ROSY")
            << true << "ros." << re << false
            << QStringList { "Summer Garden", "ROSE TEA", "Rosy Dawn", "Lavender Field" };
        QTest::newRow("formulas: expression ignores case in the recycle bin")
            << true << "OLD R.S" << re << true << QStringList { "Old Rose" };
        QTest::newRow("formulas: slash in a code is plain")
            << true << "rd/3" << re << false << QStringList { "Rosy Dawn" };
        QTest::newRow("formulas: hyphen in a code is plain")
            << true << "sg-01" << re << false << QStringList { "Summer Garden" };
        QTest::newRow("formulas: blank in a memo is plain")
            << true << "AND JASMINE" << re << false << QStringList { "Summer Garden" };
        QTest::newRow("formulas: padded creation date")
            << true << "01/05/21" << re << false << QStringList { "Summer Garden" };
        QTest::newRow("formulas: part of a date") << true << "12/15" << re << false
                                                  << QStringList { "ROSE TEA" };
        // An unclosed bracket makes the expression invalid, and the list is then empty rather than
        // unfiltered.
        QTest::newRow("formulas: invalid expression") << true << "(rose" << re << false
                                                      << QStringList();
        QTest::newRow("formulas: the owner's wildcard syntax")
            << true << "ros*" << int(QRegExp::Wildcard) << false
            << QStringList { "Summer Garden", "ROSE TEA", "Rosy Dawn", "Lavender Field" };
        // As a regular expression "ros*" means "ro" and any number of "s", so the "ro" in "Propyl
        // Accord" is enough and the whole live list is shown. As a wildcard the "s" is required.
        QTest::newRow("formulas: the same text as a regular expression")
            << true << "ros*" << re << false << live;

        const QStringList valid = { "ROSE OXIDE",           "ROSY ACETATE",  "BENZYL ACETATE",
                                    "PHENYL ETHYL ALCOHOL", "CIS-3-HEXENOL", "PROPYL ACETATE" };
        QTest::newRow("materials: empty pattern shows every material")
            << false << "" << re << false << valid;
        // "ROSY ACETATE" has no "rose" in the fields filled here, so one row is left.
        QTest::newRow("materials: plain word") << false << "Rose" << re << false
                                               << QStringList { "ROSE OXIDE" };
        QTest::newRow("materials: expression finds ROSE and ROSY")
            << false << "ros." << re << false << QStringList { "ROSE OXIDE", "ROSY ACETATE" };
        QTest::newRow("materials: CAS number only")
            << false << "16409-43" << re << false << QStringList { "ROSE OXIDE" };
        // Matches inside "A-1234" and ignores case, so a part of a stock reference is enough.
        QTest::newRow("materials: stock reference")
            << false << "a-12" << re << false << QStringList { "CIS-3-HEXENOL" };
        QTest::newRow("materials: synonyms") << false << "CARBINOL" << re << false
                                             << QStringList { "PHENYL ETHYL ALCOHOL" };
        QTest::newRow("materials: odour description")
            << false << "petal" << re << false << QStringList { "BENZYL ACETATE" };
        QTest::newRow("materials: constituents")
            << false << "citronellol" << re << false << QStringList { "ROSY ACETATE" };
        QTest::newRow("materials: hyphen in a name is plain")
            << false << "cis-3" << re << false << QStringList { "CIS-3-HEXENOL" };
        QTest::newRow("materials: blank in synonyms is plain")
            << false << "leaf alcohol" << re << false << QStringList { "CIS-3-HEXENOL" };
        QTest::newRow("materials: invalid expression") << false << "[rose" << re << false
                                                       << QStringList();
        QTest::newRow("materials: the owner's wildcard syntax")
            << false << "ros*" << int(QRegExp::Wildcard) << false
            << QStringList { "ROSE OXIDE", "ROSY ACETATE" };
        // "PROPYL ACETATE" comes in through its "ro", as "Propyl Accord" does among the formulas.
        QTest::newRow("materials: the same text as a regular expression")
            << false << "ros*" << re << false
            << QStringList { "ROSE OXIDE", "ROSY ACETATE", "PROPYL ACETATE" };
    }

    // Both sides are sorted before they are compared, so the order in which a table row lists its
    // names has no meaning.
    void patterns()
    {
        QFETCH(bool, formulas);
        QFETCH(QString, pattern);
        QFETCH(int, syntax);
        QFETCH(bool, recycleBin);
        QFETCH(QStringList, shown);

        FilteredList list(formulas, recycleBin);
        setPattern(*list.proxy, pattern, syntax);
        QCOMPARE(sorted(shownNames(*list.proxy)), sorted(shown));
    }

    // One proxy through a run of filter texts, as the user types: each text
    // is matched in its own way, whatever the one before was.
    void changingPatterns_data()
    {
        QTest::addColumn<bool>("formulas");
        QTest::newRow("formulas") << true;
        QTest::newRow("materials") << false;
    }

    void changingPatterns()
    {
        QFETCH(bool, formulas);
        FilteredList typing(formulas);
        // Expressions, plain words, an invalid text and an empty one take turns, so whatever a
        // proxy keeps from one text is tried against a text of another kind. After "ros(" has
        // emptied the list, "r.s" has to bring the rows back.
        const QStringList texts = { "ros.", "rose", "ros(", "r.s", "", "ROSE" };
        for (const QString &text : texts) {
            // The answer of a proxy that sees only this text.
            FilteredList fresh(formulas);
            fresh.proxy->setFilterRegExp(text);

            typing.proxy->setFilterRegExp(text);
            QCOMPARE(shownNames(*typing.proxy), shownNames(*fresh.proxy));
        }
        // Comparing two proxies would also pass if both were wrong in the same way, so the last
        // text, "ROSE", is checked against a known count: three formulas or one material.
        QCOMPARE(typing.proxy->rowCount(), formulas ? 3 : 1);
    }

    // The owners' refilter of a long list, through a run of texts: the rows
    // and their order are those a fresh proxy shows for the text, and the
    // selected rows that stay shown stay selected (the current one too).
    void refilterShowsWhatAFreshProxyShows_data()
    {
        QTest::addColumn<QString>("searchWord");
        QTest::newRow("names in order") << QString();
        QTest::newRow("ranked by a word") << QStringLiteral("lin");
        QTest::newRow("ranked by two words") << QStringLiteral("ethyl acetate");
    }

    // Runs one proxy through the texts with setFilterPattern() and compares it after each one with
    // a new proxy that gets the same text through setFilterRegExp(). The two paths have to agree
    // on the rows and their order, and only the long-lived proxy has a selection to keep.
    void refilterShowsWhatAFreshProxyShows()
    {
        QFETCH(QString, searchWord);
        const QStringList words = { "LINALOOL", "LINALYL", "ACETATE", "ETHYL", "ROSE",
                                    "OXIDE",    "BENZYL",  "Rose",    "amber", "(E)" };
        // The fixed seed gives the same 600 names on every run, so a failure can be repeated.
        QRandomGenerator random(5);
        QList<RawMaterial> list;
        for (int i = 0; i < 600; ++i) {
            QString name = words.at(random.bounded(words.size()));
            name += QLatin1Char(' ') + words.at(random.bounded(words.size()));
            // Some names twice, so that equal keys keep their order too.
            if (i % 5 != 0)
                name += QStringLiteral(" %1").arg(i);
            // The position in the list plus one is the id, so rows with equal names can still be
            // told apart below.
            RawMaterial m = makeTestMaterial(i + 1, name);
            m.Synonyms = words.at(random.bounded(words.size()));
            m.calculateGuid();
            list << m;
        }
        // Puts one default-constructed record among the others, so that a row without identity
        // goes through every refilter too.
        list[17] = RawMaterial();
        // Both proxies are set up by the same steps, so a difference between them can only come
        // from the filtering. The search word is stored before the sort that uses it.
        const auto setUp = [&list, &searchWord](MaterialsModel &model, MaterialsProxyModel &proxy) {
            model.setMaterials(list);
            proxy.setSourceModel(&model);
            proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
            proxy.setSearchWord(searchWord);
            proxy.sort(0);
        };
        MaterialsModel model;
        MaterialsProxyModel typing;
        setUp(model, typing);
        // Declared after the proxy it watches, so it is destroyed before it.
        QItemSelectionModel selection(&typing);
        // Collects ids, not row numbers, because a row may stand elsewhere after a refilter. They
        // are sorted since the selection does not promise them in id order.
        const auto selectedIds = [&typing, &selection] {
            QList<qint64> result;
            for (const QModelIndex &index : selection.selectedRows())
                result << typing.data(index, MaterialsModel::IdRole).toLongLong();
            std::sort(result.begin(), result.end());
            return result;
        };

        // The texts widen and narrow the list in turn. "rose" comes twice with other texts
        // between, "(e)" holds brackets, "ros(" is not a valid expression, and the list ends on an
        // empty text.
        const QStringList texts = { "rose", "ros.*ox", "", "acetate", "zzz", "rose",
                                    "(e)",  "ros(",    "ETHYL", "" };
        for (const QString &text : texts) {
            // Every third row selected, the middle one current.
            selection.clear();
            // Selecting whole rows matters, because selectedRows() reports a row only if all of
            // its columns are selected.
            for (int row = 0; row < typing.rowCount(); row += 3)
                selection.select(typing.index(row, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // Skipped when the previous text left no row. NoUpdate moves the current index without
            // touching the selection made above.
            if (typing.rowCount() > 0)
                selection.setCurrentIndex(typing.index(typing.rowCount() / 2, 0),
                                          QItemSelectionModel::NoUpdate);
            const QList<qint64> selectedBefore = selectedIds();
            // With no current row the index is invalid, its data is empty and the id reads as 0.
            const qint64 current = selection.currentIndex().data(MaterialsModel::IdRole).toLongLong();

            typing.setFilterPattern(text);

            MaterialsModel freshModel;
            MaterialsProxyModel fresh;
            setUp(freshModel, fresh);
            fresh.setFilterRegExp(text);
            QCOMPARE(typing.rowCount(), fresh.rowCount());
            QList<qint64> shown;
            for (int row = 0; row < typing.rowCount(); ++row) {
                // Comparing ids row by row also catches two rows of the same name that have
                // changed places, which a comparison of names would not see.
                QCOMPARE(typing.index(row, 0).data(MaterialsModel::IdRole),
                         fresh.index(row, 0).data(MaterialsModel::IdRole));
                shown << typing.index(row, 0).data(MaterialsModel::IdRole).toLongLong();
            }

            // Selected rows that the new text hides drop out, and rows that come into view must
            // not be selected. The ids keep their ascending order, so they can be compared
            // directly with selectedIds().
            QList<qint64> stillSelected;
            for (qint64 id : selectedBefore) {
                if (shown.contains(id))
                    stillSelected << id;
            }
            QCOMPARE(selectedIds(), stillSelected);
            if (shown.contains(current))
                QCOMPARE(selection.currentIndex().data(MaterialsModel::IdRole).toLongLong(),
                         current);
        }
    }

    // The recycle-bin mode and the search-hidden flags apply at the next
    // refilter; the owner sets the same text again to get one.
    void formulasFollowModelState()
    {
        FormulasModel model;
        fillFormulas(model);
        FormulasProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        proxy.setFilterRegExp(QStringLiteral("rose"));
        QCOMPARE(proxy.rowCount(), 3);

        model.setRecycleBinMode(true);
        proxy.setFilterRegExp(QStringLiteral("rose"));
        QCOMPARE(shownNames(proxy), QStringList { "Old Rose" });

        model.setRecycleBinMode(false);
        // Lifts the narrowing made in fillFormulas(), so "Rose Hidden" joins the three rows found
        // before. "Rose Binned Hidden" stays out because it is deleted and the model is back in
        // live mode.
        model.showAll();
        proxy.setFilterRegExp(QStringLiteral("rose"));
        QCOMPARE(sorted(shownNames(proxy)),
                 sorted({ "Summer Garden", "ROSE TEA", "Lavender Field", "Rose Hidden" }));
    }

    // A material without identity is left to the base class, which looks at
    // the name only.
    void materialWithoutIdentity_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty") << "" << QStringList { "ROSE OXIDE", "ROSE DRAFT" };
        QTest::newRow("name") << "rose" << QStringList { "ROSE OXIDE", "ROSE DRAFT" };
        QTest::newRow("CAS number") << "123-45" << QStringList();
    }

    // The draft has a name and a CAS number but does not count as valid. "123-45" would match its
    // CAS number, yet the expected list is empty, while the name still finds it. No sort is set,
    // so the names come in model order.
    void materialWithoutIdentity()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, shown);
        RawMaterial draft;
        draft.Name = "ROSE DRAFT";
        draft.CasNo = "123-45-6";
        QVERIFY(!draft.isValid());
        MaterialsModel model;
        model.setMaterials({ material(1, "ROSE OXIDE"), draft });
        MaterialsProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        proxy.setFilterRegExp(pattern);
        QCOMPARE(shownNames(proxy), shown);
    }

    // A name that starts with the word goes before one that holds it further in, and names without
    // it come last. Names of equal rank are ordered by their text.
    void ranking_data()
    {
        QTest::addColumn<QString>("searchWord");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("order");

        QTest::newRow("start, then inside, then the rest")
            << "lin" << QStringList { "BENZYL ACETATE", "ALLYL LINOLEATE", "LINALOOL" }
            << QStringList { "LINALOOL", "ALLYL LINOLEATE", "BENZYL ACETATE" };
        QTest::newRow("word is trimmed")
            << "  lin " << QStringList { "BENZYL ACETATE", "ALLYL LINOLEATE", "LINALOOL" }
            << QStringList { "LINALOOL", "ALLYL LINOLEATE", "BENZYL ACETATE" };
        // The first three names all start with the word, so their own spelling decides: capital
        // "O" comes before small "o", and "R" before "r". Compared in upper case, "Rose absolute"
        // would lead.
        QTest::newRow("equal ranks in code-unit order")
            << "rose" << QStringList { "rose oxide", "Rose absolute", "ROSE OIL", "GERANIUM" }
            << QStringList { "ROSE OIL", "Rose absolute", "rose oxide", "GERANIUM" };
        // "LINALOOL" matches "lin." but does not count as starting with it because of its case. It
        // ranks with "ALLYL LINOLEATE" as a match inside, and "A" comes before "L".
        QTest::newRow("pattern word starts case-sensitively")
            << "lin."
            << QStringList { "BENZYL", "LINALOOL", "ALLYL LINOLEATE", "linalyl acetate" }
            << QStringList { "linalyl acetate", "ALLYL LINOLEATE", "LINALOOL", "BENZYL" };
        // The anchor allows a match only at the start, so both matching names get the top rank in
        // either case. The other two do not match and follow in order of their text.
        QTest::newRow("anchored pattern word starts wherever it matches")
            << "^lin"
            << QStringList { "BENZYL", "ALLYL LINOLEATE", "linalyl acetate", "LINALOOL" }
            << QStringList { "LINALOOL", "linalyl acetate", "ALLYL LINOLEATE", "BENZYL" };
        QTest::newRow("invalid pattern word ranks nothing")
            << "lin.(" << QStringList { "LINALOOL", "BENZYL", "ALLYL LINOLEATE" }
            << QStringList { "ALLYL LINOLEATE", "BENZYL", "LINALOOL" };
        // Read as an expression, "(e)" would match any name with an "e" in it, "HEXENAL" included.
        // As plain text it is found only where the brackets stand.
        QTest::newRow("brackets are plain text for the ranking")
            << "(e)" << QStringList { "HEXENAL", "BETA (E)-OCIMENE", "(E)-2-HEXENAL" }
            << QStringList { "(E)-2-HEXENAL", "BETA (E)-OCIMENE", "HEXENAL" };
        // The underscore lies between the capital and the small letters. In upper case "ABC"
        // therefore goes before "A_B"; in lower case it would be the other way round.
        QTest::newRow("no search word: upper-case forms")
            << "" << QStringList { "MNP", "mno", "abc", "A_B", "AB" }
            << QStringList { "AB", "abc", "A_B", "mno", "MNP" };
        // "OXIDE ROSE" and "ROSE OXIDE" hold both words and start with one of them, so they tie
        // and "O" goes before "R". "ROSE OIL" and "LINALOOL OXIDE" hold one word each, and the one
        // that starts with it is first.
        QTest::newRow("two words: names holding both first")
            << "rose oxide"
            << QStringList { "BENZYL", "LINALOOL OXIDE", "ROSE OIL", "ROSE OXIDE", "OXIDE ROSE" }
            << QStringList { "OXIDE ROSE", "ROSE OXIDE", "ROSE OIL", "LINALOOL OXIDE", "BENZYL" };
        // What counts is the start of the name, not of a word in it. "TRANS CIS HEXENOL" holds
        // both words but starts with neither, so it goes behind the two names that do start with
        // one.
        QTest::newRow("two words: more starts go first among full matches")
            << "cis hex"
            << QStringList { "TRANS CIS HEXENOL", "CIS-3-HEXENOL", "HEXENYL CIS" }
            << QStringList { "CIS-3-HEXENOL", "HEXENYL CIS", "TRANS CIS HEXENOL" };
        QTest::newRow("two words: blanks between them do not count")
            << "rose   oxide" << QStringList { "ROSE OIL", "ROSE OXIDE", "OXIDE" }
            << QStringList { "ROSE OXIDE", "OXIDE", "ROSE OIL" };
    }

    void ranking()
    {
        QFETCH(QString, searchWord);
        QFETCH(QStringList, names);
        QFETCH(QStringList, order);
        QCOMPARE(sortedByRank(searchWord, names), order);
    }

    // Under a search word of several words, any order of the same names
    // sorts to one list, led by the names that hold every word.
    void twoWordsSortTheSameInAnyOrder()
    {
        // Holds near misses on purpose: "ROSEWOOD" contains "rose", but "ROSY" and "OXID" contain
        // neither search word in full.
        const QStringList parts = { "ROSE", "OXIDE", "ROSEWOOD", "OIL", "GERANIUM", "CIS",
                                    "TRANS", "ROSY", "OXID", "LINALOOL" };
        QRandomGenerator random(31);
        QStringList names;
        for (int i = 0; i < 1000; ++i) {
            QStringList words;
            const int count = 1 + random.bounded(3);
            for (int w = 0; w < count; ++w)
                words << parts.at(random.bounded(parts.size()));
            names << words.join(' ');
        }

        QStringList first;
        for (int round = 0; round < 6; ++round) {
            // Each round has its own fixed seed, so the six input orders differ and are the same
            // on every run.
            std::shuffle(names.begin(), names.end(), std::mt19937(round));
            const QStringList order = sortedByRank("rose oxide", names);
            QCOMPARE(order.size(), names.size());
            if (round == 0)
                first = order;
            else
                QCOMPARE(order, first);
        }

        const auto holdsBoth = [](const QString &name) {
            return name.contains("rose", Qt::CaseInsensitive)
                && name.contains("oxide", Qt::CaseInsensitive);
        };
        const int both = int(std::count_if(names.begin(), names.end(), holdsBoth));
        // Makes sure that there are enough names of both kinds for the loop below to prove
        // something.
        QVERIFY(both > 10);
        QVERIFY(both < names.size() - 10);
        // The first `both` places must hold both words and the rest must not, which leaves no room
        // for a full match further down.
        for (int i = 0; i < first.size(); ++i)
            QVERIFY2(holdsBoth(first.at(i)) == (i < both), qPrintable(first.at(i)));
    }

    // The word ranks the names from the next sort on, also one by the same
    // column and order; storing it sorts nothing. Dynamic sorting re-ranks
    // rows that change.
    void searchWordAppliesAtNextSort()
    {
        MaterialsModel model;
        materialNames({ "BENZYL ACETATE", "ALLYL LINOLEATE", "LINALOOL" }, model);
        MaterialsProxyModel proxy;
        sortByName(proxy, model);
        const QStringList alphabetical = { "ALLYL LINOLEATE", "BENZYL ACETATE", "LINALOOL" };
        QCOMPARE(shownNames(proxy), alphabetical);

        // The blanks around the word are dropped when it is stored, and the shown order is still
        // the alphabetical one.
        proxy.setSearchWord("  lin ");
        QCOMPARE(proxy.searchWord(), QString("lin"));
        QCOMPARE(shownNames(proxy), alphabetical);
        // The owners sort by the same column and order again.
        proxy.sort(0);
        QCOMPARE(shownNames(proxy), (QStringList { "LINALOOL", "ALLYL LINOLEATE", "BENZYL ACETATE" }));
        // The spy starts after the ranked sort, so it counts only the next call. Sorting again
        // with nothing changed must not report a new layout to the views.
        QSignalSpy layouts(&proxy, &QAbstractItemModel::layoutChanged);
        proxy.sort(0);
        QCOMPARE(layouts.count(), 0);

        // A renamed material takes its new place.
        model.material(model.index(1, 0)).Name = "ACETATE";
        emit model.dataChanged(model.index(1, 0), model.index(1, 0));
        QCOMPARE(shownNames(proxy), (QStringList { "LINALOOL", "ACETATE", "BENZYL ACETATE" }));
        model.material(model.index(1, 0)).Name = "LINDEN";
        emit model.dataChanged(model.index(1, 0), model.index(1, 0));
        QCOMPARE(shownNames(proxy), (QStringList { "LINALOOL", "LINDEN", "BENZYL ACETATE" }));

        // An empty word brings back the plain order by name at the next sort.
        proxy.setSearchWord(QString());
        proxy.sort(0);
        QCOMPARE(shownNames(proxy), (QStringList { "BENZYL ACETATE", "LINALOOL", "LINDEN" }));
        // Descending order reverses the ranking.
        proxy.setSearchWord("lin");
        proxy.sort(0, Qt::DescendingOrder);
        QCOMPARE(shownNames(proxy), (QStringList { "BENZYL ACETATE", "LINDEN", "LINALOOL" }));
    }

    // The lists over one model share its upper-case names: a change of the
    // rows or of a row's data reaches the order of every list, whichever
    // list sorted first.
    void listsOverOneModelFollowItsChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("order");

        QTest::newRow("renamed") << "rename" << QStringList { "ACETATE", "BENZYL", "ROSE OXIDE" };
        QTest::newRow("appended") << "append"
                                  << QStringList { "BENZYL", "LINALOOL", "mint", "ROSE OXIDE" };
        QTest::newRow("removed") << "remove" << QStringList { "BENZYL", "ROSE OXIDE" };
        QTest::newRow("replaced") << "replace" << QStringList { "cedar", "VETIVER" };
        // The ids stay 1 to 3 and only the name of id 2 differs, so upper-case names remembered by
        // id alone would leave the old "MINT" in place.
        QTest::newRow("refreshed, same Ids") << "refresh"
                                             << QStringList { "ACETATE", "BENZYL", "ROSE OXIDE" };
    }

    // Two proxies are sorted before the change and a third is attached after it. All three must
    // give the same order, whether they followed the change or started from it.
    void listsOverOneModelFollowItsChanges()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, order);
        MaterialsModel model;
        materialNames({ "ROSE OXIDE", "mint", "BENZYL" }, model);
        MaterialsProxyModel first;
        sortByName(first, model);
        MaterialsProxyModel second;
        sortByName(second, model);
        QCOMPARE(shownNames(first), (QStringList { "BENZYL", "mint", "ROSE OXIDE" }));
        QCOMPARE(shownNames(second), shownNames(first));

        if (change == "rename") {
            model.material(model.index(1, 0)).Name = "ACETATE";
            emit model.dataChanged(model.index(1, 0), model.index(1, 0));
        } else if (change == "append") {
            model.appendMaterial(makeTestMaterial(7, "LINALOOL"));
        } else if (change == "remove") {
            model.removeMaterial(model.material(model.index(1, 0)));
        } else if (change == "refresh") {
            model.setMaterials({ makeTestMaterial(1, "ROSE OXIDE"), makeTestMaterial(2, "ACETATE"),
                                 makeTestMaterial(3, "BENZYL") });
        } else {
            // Stands for "replace". In upper case "CEDAR" goes before "VETIVER", although a small
            // "c" would sort behind a capital "V".
            model.setMaterials({ makeTestMaterial(8, "VETIVER"), makeTestMaterial(9, "cedar") });
        }
        QCOMPARE(shownNames(first), order);
        QCOMPARE(shownNames(second), order);
        // A list made after the change sorts the same way.
        MaterialsProxyModel later;
        sortByName(later, model);
        QCOMPARE(shownNames(later), order);
    }

    // Names that differ in case only keep the model's order when a list is
    // sorted, also after renames that leave the other rows as they were.
    void equalNamesKeepTheirOrderThroughRenames()
    {
        MaterialsModel model;
        materialNames({ "mint", "Rose", "MINT", "amber", "Mint", "cedar" }, model);
        MaterialsProxyModel first;
        sortByName(first, model);
        QCOMPARE(shownNames(first), (QStringList { "amber", "cedar", "mint", "MINT", "Mint", "Rose" }));

        // Both names are changed before either signal is sent, so while the proxy handles the
        // first signal the model already holds the second change as well.
        model.material(model.index(3, 0)).Name = "MINT";
        model.material(model.index(5, 0)).Name = "zest";
        emit model.dataChanged(model.index(3, 0), model.index(3, 0));
        emit model.dataChanged(model.index(5, 0), model.index(5, 0));
        const QStringList order { "mint", "MINT", "MINT", "Mint", "Rose", "zest" };
        // A changed row goes in among its equals wherever the list puts it.
        QCOMPARE(shownNames(first).join(',').toUpper(), order.join(',').toUpper());
        MaterialsProxyModel later;
        sortByName(later, model);
        QCOMPARE(shownNames(later), order);
        // Sorting by column -1 puts the rows back into model order, so the sort that follows
        // starts afresh and does not build on places found during the renames.
        first.sort(-1);
        first.sort(0);
        QCOMPARE(shownNames(first), order);

        // Enough of them that a sort that is not stable would mix them up.
        QStringList many;
        for (int i = 0; i < 60; ++i)
            many << QStringList { "mint", "MINT", "Mint", "mInt", "miNT" }.at(i % 5);
        materialNames(many, model);
        MaterialsProxyModel all;
        sortByName(all, model);
        // All 60 names are equal apart from case, so the sorted list has to be exactly the list
        // that went in.
        QCOMPARE(shownNames(all), many);
    }

    // Clearing a filter that is empty already changes no row; clearing a set
    // one shows every row again, also one without identity.
    void clearingTheFilter()
    {
        RawMaterial draft;
        draft.Name = "ROSE DRAFT";
        MaterialsModel model;
        model.setMaterials({ material(1, "ROSE OXIDE"), draft, material(2, "BENZYL ACETATE") });
        MaterialsProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        proxy.sort(0);
        const QStringList all = { "BENZYL ACETATE", "ROSE DRAFT", "ROSE OXIDE" };
        QCOMPARE(shownNames(proxy), all);

        // The spies are attached after the first sort, so they count only what setFilterPattern()
        // causes.
        QSignalSpy removed(&proxy, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&proxy, &QAbstractItemModel::rowsInserted);
        proxy.setFilterPattern(QString());
        QCOMPARE(shownNames(proxy), all);
        QCOMPARE(removed.count() + inserted.count(), 0);

        proxy.setFilterPattern("benzyl");
        QCOMPARE(shownNames(proxy), QStringList { "BENZYL ACETATE" });
        proxy.setFilterPattern("draft");
        QCOMPARE(shownNames(proxy), QStringList { "ROSE DRAFT" });
        proxy.setFilterPattern(QString());
        QCOMPARE(shownNames(proxy), all);
    }

    void wrongSource_data()
    {
        QTest::addColumn<bool>("formulas");
        QTest::addColumn<QString>("line");
        QTest::newRow("formulas")
            << true << "FormulasProxyModel::setSourceModel: error - sourceModel has wrong type!";
        QTest::newRow("materials")
            << false << "MaterialsProxyModel::setSourceModel: error - sourceModel has wrong type!";
    }

    // Over a model of another class a proxy logs once and then filters and
    // sorts on column 0 like a plain sort-filter proxy.
    void wrongSource()
    {
        QFETCH(bool, formulas);
        QFETCH(QString, line);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString logPath = dir.filePath("brelvik.log");
        Logger::setLogFile(logPath);

        QStandardItemModel other;
        // "Lily" has "rose" only in its second column, so it would be shown if the filter looked
        // beyond column 0.
        const QList<QStringList> rows = { { "Rose", "x" }, { "Lily", "rose" }, { "rosewood", "y" },
                                          { "Amber", "z" } };
        for (const QStringList &row : rows)
            other.appendRow({ new QStandardItem(row.at(0)), new QStandardItem(row.at(1)) });

        std::unique_ptr<QSortFilterProxyModel> proxy;
        if (formulas)
            proxy.reset(new FormulasProxyModel);
        else
            proxy.reset(new MaterialsProxyModel);
        // Announces the warning before it is raised; QtTest fails the test if it never comes. The
        // text is escaped because it is to be matched literally.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(line)));
        proxy->setSourceModel(&other);
        QCOMPARE(logText(logPath).count(line), 1);

        proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        // "wood" would put "rosewood" ahead of "Rose" if the word still ranked names. The expected
        // order shows that it has no effect over such a source.
        if (!formulas)
            static_cast<MaterialsProxyModel *>(proxy.get())->setSearchWord("wood");
        proxy->setFilterRegExp(QStringLiteral("rose"));
        proxy->sort(0);
        QCOMPARE(shownNames(*proxy), (QStringList { "Rose", "rosewood" }));
        proxy->setFilterRegExp(QString());
        QCOMPARE(shownNames(*proxy), (QStringList { "Amber", "Lily", "Rose", "rosewood" }));

        // A source of the right class afterwards is used as such, silently.
        FormulasModel formulasModel;
        MaterialsModel materialsModel;
        if (formulas)
            proxy->setSourceModel(&formulasModel);
        else
            proxy->setSourceModel(&materialsModel);
        // The count is still one, so neither the filtering nor the change of source has logged the
        // line again.
        QCOMPARE(logText(logPath).count(line), 1);
    }

    void createdByFactory_data()
    {
        QTest::addColumn<QString>("className");
        QTest::newRow("formulas") << "FormulasProxyModel";
        QTest::newRow("materials") << "MaterialsProxyModel";
    }

    // Asks the shared factory for a model by class name and checks that it is of that class and
    // belongs to the given parent. The parent is a local object and deletes the model at the end
    // of the slot.
    void createdByFactory()
    {
        QFETCH(QString, className);
        QObject parent;
        QAbstractItemModel *model
            = Singleton<Factory<QAbstractItemModel>>::instance()->create(className, &parent);
        QVERIFY(model);
        QCOMPARE(QString(model->metaObject()->className()), className);
        QCOMPARE(model->parent(), &parent);
        // The cast gives null for the formulas row, so these checks apply to the materials proxy
        // only. Case-insensitive sorting is not the default of the Qt base class, so it has to be
        // set while the proxy is being made.
        if (auto *materials = qobject_cast<MaterialsProxyModel *>(model)) {
            QVERIFY(materials->dynamicSortFilter());
            QCOMPARE(materials->sortCaseSensitivity(), Qt::CaseInsensitive);
            QCOMPARE(materials->searchWord(), QString());
        }
    }
};

// The moc include after this line is needed because a class with Q_OBJECT is defined in a source
// file and not in a header.
BRELVIK_TEST_MAIN(TestFilterProxies)
#include "tst_filterproxies.moc"
