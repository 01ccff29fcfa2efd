/*
 * Puts option, similarity and text questions to a filter over raw materials and checks the
 * answers, over a plain list and over a MaterialsModel, with one thread and with many. Lists for
 * the broad checks are generated from a fixed seed, and text searches are compared with a plain
 * loop over joined field texts. Over a model a question also marks the rows that do not match, and
 * a later search can be limited to the unmarked ones, so there the order of questions matters. An
 * answer holds row places, from which its records are made when asked for.
 */
#include "MaterialFilters.h"
#include "MaterialsModel.h"
#include "RMFilter.h"
#include "Task.h"
#include "TestEnvironment.h"
#include "TestMaterials.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <numeric>

// Lets the flags type be a column of a test table. It has to stand outside the unnamed namespace,
// since the macro specialises a template of Qt's.
Q_DECLARE_METATYPE(RMFilter::Options)

namespace {

QList<qint64> ids(const QList<RawMaterial> &materials)
{
    QList<qint64> result;
    for (const RawMaterial &m : materials)
        result << qint64(m.Id);
    return result;
}

// The records are made from the answer's places in this call, so over a model that is already gone
// the result is empty.
QList<qint64> ids(const RMFilterResult &answer)
{
    return ids(answer.materials());
}

// For checks where the order of the answer is not the point, so that a failure means a wrong set
// of materials.
QList<qint64> sortedIds(const QList<RawMaterial> &materials)
{
    QList<qint64> result = ids(materials);
    std::sort(result.begin(), result.end());
    return result;
}

QList<qint64> sortedIds(const RMFilterResult &answer)
{
    return sortedIds(answer.materials());
}

// A varied list: every category, class code and text the questions look at
// occurs with and without its neighbours.
QList<RawMaterial> variedMaterials(int count)
{
    // The fixed seed gives the same list on every run, so a failure can be repeated. The draws are
    // taken in sequence: one more or one fewer in the loop changes all values after it.
    QRandomGenerator random(20240611);
    const QStringList names = { "Rose Oil",
                                "Orris absolute",
                                "Vanillin",
                                "Quenaris Amber base",
                                "norvex Musk",
                                "Coumarin",
                                "Rose Absolute 10% in DPG",
                                "Linalyl acetate",
                                "Hedione",
                                "Wood #4 base",
                                "Iso E Super",
                                "Sandalwood Oil" };
    const QStringList classes = { "CF", "FC", "C", "Zs", "zs", "", "AB", "BA", " C", "X" };
    const QStringList words = { "rose", "wood", "ROSEWOOD", "woody-rose", "amber", "", "green" };
    QList<RawMaterial> list;
    for (int i = 0; i < count; ++i) {
        // Every seventh row gets an Id from 100000 up, where user materials begin. The two series
        // cannot meet while i stays below 99000, so Ids are unique, which the lookups by Id depend
        // on.
        const qint64 id = (i % 7 == 0) ? 100000 + i : 1000 + i;
        RawMaterial m
            = makeTestMaterial(id, names.at(random.bounded(names.size())) + " " + QString::number(i));
        m.CLass2 = classes.at(random.bounded(classes.size()));
        // A '*' in the stock reference makes a stock item, here about one material in three.
        m.StockRef6 = random.bounded(3) == 0 ? QStringLiteral("*%1").arg(i) : QString::number(i);
        m.FEMA = random.bounded(2) ? QString::number(random.bounded(12000)) : QString();
        // Gives -1, 0 or 1, so that the tests meet negative values, which count as not soluble
        // just as zero does.
        m.SolWater = random.bounded(3) - 1;
        m.SolEtOH = random.bounded(2);
        m.SolPG = random.bounded(2);
        m.SolFixOil = random.bounded(2);
        m.CasNo = random.bounded(2) ? QStringLiteral("%1-00-5").arg(i) : QString();
        m.OdourDescription
            = words.at(random.bounded(words.size())) + " " + words.at(random.bounded(words.size()));
        m.Synonyms = words.at(random.bounded(words.size()));
        m.SKU = random.bounded(2) ? QStringLiteral("SKU%1").arg(i) : QString();
        m.Contains = random.bounded(5) == 0 ? QStringLiteral("compounded base") : QString();
        m.Safty = random.bounded(9) == 0 ? QStringLiteral("IFRA LABELLING Requirement") : QString();
        m.State = random.bounded(2) ? QStringLiteral("liquid") : QString();
        QVector<short> perfume(21, 0);
        // Entry 2 is the one that application 3 looks at. Values from 0 to 9 fall on both sides of
        // the limit, which lies between 4 and 5.
        perfume[2] = short(random.bounded(10));
        m.Perfume = perfume;
        QVector<short> flavour(21, 0);
        flavour[0] = short(random.bounded(10));
        m.Flavour = flavour;
        m.calculateGuid();
        list << m;
    }
    return list;
}

// The search text exactly as a material's fields joined by blanks.
QString joinedSearchText(const RawMaterial &m, int kind)
{
    // The blanks between fields keep a word from matching across two of them: a search word holds
    // no blank itself, so it has to lie within one field.
    auto all = [&m] {
        return QStringList({ m.Name, m.StockRef6, m.Synonyms, m.Contains, m.OccursIn, m.CasNo,
                             m.FEMA, m.TherapyUses, m.TherapyActions, m.TherapyNotes,
                             m.TherapySafety, m.OdourDescription, m.BlendsWith, m.PerfumeUses,
                             m.FlavourUses, m.SKU, m.Suppliers, QString::number(qint64(m.Id)),
                             m.CatalogName })
            .join(' ');
    };
    // An empty result means that the material takes no part in this kind of search. The kind is a
    // plain int so that values outside the enum can be passed and reach the default.
    switch (kind) {
    case RMFilter::SearchNames:
        return QStringList({ m.Name, m.Synonyms, m.Contains, m.OccursIn, m.CatalogName }).join(' ');
    case RMFilter::SearchOdour:
        return QStringList(
                   { m.OdourDescription, m.PerfumeUses, m.FlavourUses, m.OccursIn, m.BlendsWith })
            .join(' ');
    case RMFilter::SearchTherapy:
        return QStringList({ m.TherapyUses, m.TherapySafety, m.TherapyActions, m.TherapyNotes })
            .join(' ');
    case RMFilter::SearchState:
        return m.State;
    case RMFilter::SearchOdosetClass:
        // Just the first two characters count, so " C" is found by "c" as well as "CF" and "FC".
        return m.CLass2.left(2);
    case RMFilter::SearchCas:
        return m.CasNo;
    case RMFilter::SearchFema:
        return m.FEMA;
    case RMFilter::SearchStockNumber:
        return QStringList({ m.StockRef6, m.SKU }).join(' ');
    case RMFilter::SearchStockItems:
        // The kinds from here on search all fields, but only of materials that meet a condition;
        // the others give an empty text.
        return m.StockRef6.contains("*") ? all() : QString();
    case RMFilter::SearchFlavourItems:
        // Text that is not a number, such as an empty FEMA field, gives 0 and so leaves the
        // material out.
        return m.FEMA.get().toInt() > 0 ? all() : QString();
    case RMFilter::SearchSolubleWater:
        return double(m.SolWater) > 0 ? all() : QString();
    case RMFilter::SearchSolubleEthanol:
        return double(m.SolEtOH) > 0 ? all() : QString();
    case RMFilter::SearchSolublePG:
        return double(m.SolPG) > 0 ? all() : QString();
    case RMFilter::SearchSolubleOil:
        return double(m.SolFixOil) > 0 ? all() : QString();
    default:
        return all();
    }
}

// A plain one-thread search over the joined texts, to compare the filter with.
QList<qint64> expectedSearch(const QList<RawMaterial> &list, const QString &text, int kind,
                             bool excludeSolutions, bool excludeCompounds)
{
    // The words come from the filter's own splitting, so a fault there would not show in this
    // comparison. The searchWords test checks the splitting against fixed lists.
    const QVector<QString> words = RMFilter::searchWords(text);
    QList<qint64> result;
    for (const RawMaterial &m : list) {
        const QString joined = joinedSearchText(m, kind);
        // Holds for an empty search text too: searching CAS numbers for "" finds the materials
        // that have one. Kinds that join several fields never give an empty text, because the
        // blanks between the fields remain.
        if (joined.isEmpty())
            continue;
        bool all = true;
        // Every word must occur, in whatever order. Empty words, left between neighbouring
        // separators as in "rose, wood", match everything.
        for (const QString &w : words)
            all = all && (w.isEmpty() || joined.contains(w, Qt::CaseInsensitive));
        if (!all)
            continue;
        // A '%' in the name stands for a solution. A compound is known by '#' in its name or by
        // "compounded", in any case, in its contents.
        if (excludeSolutions && m.Name.contains("%"))
            continue;
        if (excludeCompounds
            && (m.Name.contains("#") || m.Contains.contains("Compounded", Qt::CaseInsensitive)))
            continue;
        result << qint64(m.Id);
    }
    std::sort(result.begin(), result.end());
    return result;
}

// Every question with a fixed thread count, over the list or over a model
// of it.
QList<QList<RawMaterial>> allQuestions(const QList<RawMaterial> &list, bool overModel, int threads)
{
    // Declared before the filter, which works on it through a pointer. The answers are turned into
    // records before returning, because the model ends with this function.
    MaterialsModel model;
    model.setMaterials(list);
    RMFilter filter = overModel ? RMFilter(&model) : RMFilter(list);
    filter.setThreadCount(threads);
    QList<QList<RawMaterial>> answers;
    for (RMFilter::Options options :
         { RMFilter::Options(RMFilter::StockOnly), RMFilter::Options(RMFilter::NaturalOnly),
           RMFilter::Options(RMFilter::FlavourOnly),
           RMFilter::Options(RMFilter::SolventOnly | RMFilter::SolubleInEthanol),
           RMFilter::Options(RMFilter::PerfumeApplication | RMFilter::AllergenFree) })
        answers << filter.apply(options, 3).materials();
    answers << filter.apply(RMFilter::StockOnly, -1).materials();
    // Takes the second material as the reference, so the list needs at least two.
    answers << filter.similarTo(list.at(1)).materials();
    // The last argument is false, so the marks that earlier questions left on the model do not
    // narrow this one.
    answers << filter.search("rose, wood", RMFilter::SearchAll, false, false, false).materials();
    answers << filter.search("", RMFilter::SearchCas, true, true, false).materials();
    return answers;
}

} // namespace

class TestRMFilter : public QObject
{
    Q_OBJECT

private slots:
    void taskSplit_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("threads");
        QTest::addColumn<QVector<Task>>("tasks");
        // A task is a half-open range of rows. The rows fit a length of count / threads + 1, cut
        // at the end: 10 / 4 + 1 = 3 gives three tasks of 3 and one of 1.
        QTest::newRow("n=10 t=4") << 10 << 4
                                  << QVector<Task> { { 0, 3 }, { 3, 6 }, { 6, 9 }, { 9, 10 } };
        // Even a count that divides evenly gets the longer length, 8 / 4 + 1 = 3, so three tasks
        // are enough and the fourth thread has none.
        QTest::newRow("n=8 t=4") << 8 << 4 << QVector<Task> { { 0, 3 }, { 3, 6 }, { 6, 8 } };
        QTest::newRow("one thread") << 5 << 1 << QVector<Task> { { 0, 5 } };
        // No empty tasks are made for the threads left over.
        QTest::newRow("more threads than items")
            << 3 << 8 << QVector<Task> { { 0, 1 }, { 1, 2 }, { 2, 3 } };
        QTest::newRow("empty") << 0 << 4 << QVector<Task> {};
        // Zero threads must not lead to a division by zero; the whole range becomes one task.
        QTest::newRow("no threads") << 4 << 0 << QVector<Task> { { 0, 4 } };
    }

    void taskSplit()
    {
        QFETCH(int, count);
        QFETCH(int, threads);
        QFETCH(QVector<Task>, tasks);
        QCOMPARE(Task::split(count, threads), tasks);
    }

    // Over a list and over the model, every question answers the records of
    // the one-thread answer, each once, in list order, sharing the source's
    // values.
    void sameAnswerForEveryThreadCount_data()
    {
        QTest::addColumn<bool>("overModel");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("threads");
        for (bool overModel : { false, true }) {
            // 1009 is a prime number, so none of these thread counts divides the rows evenly and
            // the last range is always a short one.
            for (int threads : { 2, 3, 4, 8, 40 })
                QTest::addRow("%s, %d threads", overModel ? "model" : "list", threads)
                    << overModel << 1009 << threads;
            // A full catalogue.
            QTest::addRow("%s of 20000, 8 threads", overModel ? "model" : "list")
                << overModel << 20000 << 8;
        }
    }

    void sameAnswerForEveryThreadCount()
    {
        QFETCH(bool, overModel);
        QFETCH(int, count);
        QFETCH(int, threads);
        const QList<RawMaterial> list = variedMaterials(count);
        // Finds the row of an answered material again by its Id, for the order check below.
        QHash<qint64, int> rowOf;
        for (int row = 0; row < list.size(); ++row)
            rowOf.insert(list.at(row).Id, row);

        const QList<QList<RawMaterial>> one = allQuestions(list, overModel, 1);
        const QList<QList<RawMaterial>> many = allQuestions(list, overModel, threads);
        QCOMPARE(many.size(), one.size());
        for (int q = 0; q < one.size(); ++q) {
            // Two empty answers would be equal and prove nothing, so each question must find
            // something in the generated list.
            QVERIFY(!one.at(q).isEmpty());
            QCOMPARE(ids(many.at(q)), ids(one.at(q)));
            // Rows must rise strictly, which rules out a repeated record as well as a wrong order.
            // Starting at -1 lets row 0 pass.
            int lastRow = -1;
            for (const RawMaterial &m : many.at(q)) {
                const int row = rowOf.value(m.Id);
                QVERIFY(row > lastRow);
                lastRow = row;
                // Compares addresses, not texts: the same address means that the answer shares the
                // name with the source, while a deep copy would have its own.
                QCOMPARE(&m.Name.value(), &list.at(row).Name.value());
            }
        }
    }

    void rangesKeepListOrder()
    {
        // Ten materials, Ids 1 to 10; the stock items (a '*' in the stock
        // reference) are 1, 3, 4, 6, 7, 8 and 10.
        QList<RawMaterial> list;
        for (qint64 id = 1; id <= 10; ++id) {
            RawMaterial m = makeTestMaterial(id, QStringLiteral("Material %1").arg(id));
            if (id != 2 && id != 5 && id != 9)
                m.StockRef6 = QStringLiteral("S%1*").arg(id);
            list << m;
        }
        RMFilter filter(list);
        filter.setThreadCount(1);
        // The extra parentheses keep the commas of the list inside one macro argument.
        QCOMPARE(ids(filter.apply(RMFilter::StockOnly, -1)),
                 (QList<qint64> { 1, 3, 4, 6, 7, 8, 10 }));

        // Four threads scan rows 0-2, 3-5, 6-8 and 9; each range's materials
        // stay in list order, whichever range finishes first.
        filter.setThreadCount(4);
        const QList<qint64> parts = ids(filter.apply(RMFilter::StockOnly, -1));
        QList<qint64> sorted = parts;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, (QList<qint64> { 1, 3, 4, 6, 7, 8, 10 }));
        const QList<QList<qint64>> ranges = { { 1, 3 }, { 4, 6 }, { 7, 8 }, { 10 } };
        // Looks up where a range's first Id landed and compares the run that starts there. An
        // answer of 4, 6, 1, 3, 7, 8, 10 would pass here; the order of the ranges themselves is
        // checked by sameAnswerForEveryThreadCount.
        for (const QList<qint64> &range : ranges) {
            const int at = parts.indexOf(range.first());
            QVERIFY(at >= 0);
            QCOMPARE(parts.mid(at, range.size()), range);
        }
    }

    void searchMatchesJoinedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("excludeSolutions");
        QTest::addColumn<bool>("excludeCompounds");
        QTest::newRow("two words with separators") << "rose, wood" << 0 << false << false;
        QTest::newRow("order and case") << "WOOD rose" << 0 << false << false;
        // The hyphen is a separator, so this asks for WOODY and ROSE, each anywhere in the text.
        QTest::newRow("hyphenated") << "woody-rose" << int(RMFilter::SearchOdour) << false << false;
        // Trimmed to nothing, the text gives one empty word, which every material with a text to
        // search matches.
        QTest::newRow("blank text") << "   " << 0 << false << false;
        QTest::newRow("names") << "rose" << int(RMFilter::SearchNames) << true << false;
        QTest::newRow("class") << "c" << int(RMFilter::SearchOdosetClass) << false << false;
        // An empty text still filters here, because materials without a CAS number have nothing to
        // search.
        QTest::newRow("cas, empty text") << "" << int(RMFilter::SearchCas) << false << false;
        QTest::newRow("fema") << "1" << int(RMFilter::SearchFema) << false << false;
        QTest::newRow("stock number")
            << "sku1" << int(RMFilter::SearchStockNumber) << false << false;
        QTest::newRow("state") << "LIQ" << int(RMFilter::SearchState) << false << false;
        QTest::newRow("stock items") << "rose" << int(RMFilter::SearchStockItems) << false << true;
        QTest::newRow("flavour items") << "" << int(RMFilter::SearchFlavourItems) << false << false;
        QTest::newRow("water") << "o" << int(RMFilter::SearchSolubleWater) << true << true;
        QTest::newRow("ethanol") << "e" << int(RMFilter::SearchSolubleEthanol) << false << false;
        QTest::newRow("pg") << "e" << int(RMFilter::SearchSolublePG) << false << false;
        QTest::newRow("oil") << "e" << int(RMFilter::SearchSolubleOil) << false << false;
        // Row 7 has the Id 100007, as every seventh Id starts from 100000. Ids are searched as
        // text along with the other fields.
        QTest::newRow("Id digits") << "100007" << 0 << false << false;
        QTest::newRow("unknown kind is all") << "amber" << 99 << false << false;
        QTest::newRow("negative kind is all") << "amber" << -1 << true << true;
    }

    void searchMatchesJoinedText()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(bool, excludeSolutions);
        QFETCH(bool, excludeCompounds);
        const QList<RawMaterial> list = variedMaterials(300);
        RMFilter filter(list);
        // The thread count is left at the filter's default, and both sides are sorted, so the
        // check is about which materials are found.
        const QList<qint64> found = sortedIds(filter.search(
            text, RMFilter::SearchOption(kind), excludeSolutions, excludeCompounds, false));
        QCOMPARE(found, expectedSearch(list, text, kind, excludeSolutions, excludeCompounds));
    }

    // Words are compared without regard to case, beyond ASCII as well.
    void searchCaseFolding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("accented") << QString::fromUtf8("\xc3\xa9thyl vanilline")
                                  << QString::fromUtf8("\xc3\x89THYL") << true;
        QTest::newRow("accented word") << QString::fromUtf8("Cr\xc3\xa8me de rose")
                                       << QString::fromUtf8("cr\xc3\x88me") << true;
        // The Kelvin sign folds to a plain k. The literal is split because the e after it is a hex
        // digit, which the compiler would otherwise read as part of the escape; the long s in the
        // next row is split for the same reason.
        QTest::newRow("kelvin sign") << QString::fromUtf8("\xe2\x84\xaa"
                                                          "etone")
                                     << "KETONE" << true;
        QTest::newRow("long s") << QString::fromUtf8("\xc5\xbf"
                                                     "alicylate")
                                << "salicylate" << true;
        QTest::newRow("greek") << QString::fromUtf8("\xce\xb1-ionone")
                               << QString::fromUtf8("\xce\x91") << true;
        // This character takes two UTF-16 units, which have to be compared as a pair.
        QTest::newRow("surrogates") << QString::fromUtf8("\xf0\x9f\x8c\xb9 rose")
                                    << QString::fromUtf8("\xf0\x9f\x8c\xb9") << true;
        // A match may end with the last character of the text, so the scan must not stop one place
        // early.
        QTest::newRow("word at the end") << "Oakmoss"
                                         << "moss" << true;
        // A word longer than the text cannot match, and the comparison must not run past the end.
        QTest::newRow("longer than the text") << "Oakmoss"
                                              << "oakmosses" << false;
        QTest::newRow("no match") << "Oakmoss"
                                  << "mousse" << false;
    }

    void searchCaseFolding()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, found);
        const QList<RawMaterial> list { makeTestMaterial(1, name) };
        // The plain search is checked first, so the expectation in the table is confirmed by
        // QString's own case-insensitive comparison before the filter is held to it.
        QCOMPARE(!expectedSearch(list, text, RMFilter::SearchNames, false, false).isEmpty(), found);
        QCOMPARE(RMFilter(list).search(text, RMFilter::SearchNames, false, false, false).size(),
                 found ? 1 : 0);
    }

    void searchWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<QString>>("words");
        // Words come back in upper case. The comma and the blank both separate, which leaves an
        // empty word between them.
        QTest::newRow("comma and blank") << "rose, wood" << QVector<QString> { "ROSE", "", "WOOD" };
        QTest::newRow("trimmed") << "  jasmine  " << QVector<QString> { "JASMINE" };
        // The result is one empty word and not an empty list.
        QTest::newRow("blank") << "   " << QVector<QString> { "" };
        // One separator stands between each two characters, so a separator that is no longer
        // recognised joins two words and fails the comparison.
        QTest::newRow("every separator")
            << "a.b,c-d@e#f^g&h*i(j)k_l+m=n|o\\p/q?r>s<t'u:v;w~x{y}z[1]2\"3"
            << QVector<QString> { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
                                  "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
                                  "U", "V", "W", "X", "Y", "Z", "1", "2", "3" };
        QTest::newRow("tab is no separator") << "x\ty" << QVector<QString> { "X\tY" };
        // Keeping the percent sign in the word lets a search ask for a strength such as "10%".
        QTest::newRow("percent is no separator") << "10%" << QVector<QString> { "10%" };
    }

    void searchWords()
    {
        QFETCH(QString, text);
        QFETCH(QVector<QString>, words);
        QCOMPARE(RMFilter::searchWords(text), words);
    }

    void applyOptions_data()
    {
        QTest::addColumn<RMFilter::Options>("options");
        // Names the one field in which the two materials differ; it gets the passing value in one
        // and the failing value in the other.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("passing");
        QTest::addColumn<QVariant>("failing");
        using O = RMFilter::Options;
        QTest::newRow("stock") << O(RMFilter::StockOnly) << "StockRef6" << QVariant("*12")
                               << QVariant("12");
        QTest::newRow("natural") << O(RMFilter::NaturalOnly) << "NaTid" << QVariant("1")
                                 << QVariant("2");
        // Blanks around the number are allowed. 9999 is above zero and fails all the same, so this
        // option is stricter than the flavour-items search, which asks just for a number above
        // zero.
        QTest::newRow("flavour") << O(RMFilter::FlavourOnly) << "FEMA" << QVariant(" 2033 ")
                                 << QVariant("9999");
        QTest::newRow("water") << O(RMFilter::SolubleInWater) << "SolWater" << QVariant(0.5)
                               << QVariant(0.0);
        // A negative value fails here, so the test cannot be for "not zero".
        QTest::newRow("ethanol") << O(RMFilter::SolubleInEthanol) << "SolEtOH" << QVariant(1.0)
                                 << QVariant(-1.0);
        QTest::newRow("pg") << O(RMFilter::SolubleInPropyleneGlycol) << "SolPG" << QVariant(1.0)
                            << QVariant(0.0);
        QTest::newRow("fixed oil")
            << O(RMFilter::SolubleInFixedOil) << "SolFixOil" << QVariant(1.0) << QVariant(0.0);
        // The class code is compared with regard to case, unlike the words of a text search.
        QTest::newRow("solvent") << O(RMFilter::SolventOnly) << "CLass2" << QVariant("Zs")
                                 << QVariant("zs");
        QTest::newRow("quenaris") << O(RMFilter::QuenarisOnly) << "Name"
                                  << QVariant("Quenaris Rose base") << QVariant("Rose base");
        QTest::newRow("norvex") << O(RMFilter::NorvexOnly) << "Name" << QVariant("norvex Amber")
                                << QVariant("Amber");
        QTest::newRow("solutions")
            << O(RMFilter::SolutionsOnly) << "Name" << QVariant("Rose Absolute 10% IN DPG")
            << QVariant("Rose Absolute");
        // The two Ids lie on either side of the limit: 100000 is the first user material.
        QTest::newRow("user materials") << O(RMFilter::UserMaterialsOnly) << "Id"
                                        << QVariant(qint64(100000)) << QVariant(qint64(99999));
        QTest::newRow("allergen-free by name")
            << O(RMFilter::AllergenFree) << "Name" << QVariant("Linalyl acetate")
            << QVariant("Coumarin 10% in DPG");
        // The names are the same here, so the safety text decides; the phrase is found in the
        // middle of a sentence.
        QTest::newRow("allergen-free by safety")
            << O(RMFilter::AllergenFree) << "Safty" << QVariant("none")
            << QVariant("A Labelling Requirement applies");
    }

    void applyOptions()
    {
        QFETCH(RMFilter::Options, options);
        QFETCH(QString, field);
        QFETCH(QVariant, passing);
        QFETCH(QVariant, failing);
        // Both materials start alike apart from their Ids, so the changed field is what separates
        // them.
        RawMaterial good = makeTestMaterial(1, "Material");
        RawMaterial bad = makeTestMaterial(2, "Material");
        // The pairs hold pointers, so the loop changes good and bad themselves and not copies of
        // them.
        for (auto [m, value] : { std::pair<RawMaterial *, QVariant> { &good, passing },
                                 std::pair<RawMaterial *, QVariant> { &bad, failing } }) {
            // typedProperty gives null when the field is not of the type asked for, so the types
            // are tried in turn until one fits. A field of a fourth type ends the test with a
            // failure.
            if (auto *text = m->typedProperty<QString>(field))
                *text = value.toString();
            else if (auto *number = m->typedProperty<double>(field))
                *number = value.toDouble();
            else if (auto *id = m->typedProperty<long long>(field))
                *id = value.toLongLong();
            else
                QFAIL("unhandled field");
            m->calculateGuid();
        }
        // The Id is read from the material and not written as 1, because the user-materials row
        // changes it to 100000.
        QCOMPARE(ids(RMFilter(QList<RawMaterial> { good, bad }).apply(options, -1)),
                 QList<qint64> { qint64(good.Id) });
    }

    void applications()
    {
        RawMaterial m = makeTestMaterial(1, "Rose");
        QVector<short> perfume(21, 0);
        // Application n looks at entry n - 1. Entries 2 and 3 hold 5 and 4, so application 3
        // passes and application 4 just fails.
        perfume[2] = 5;
        perfume[3] = 4;
        m.Perfume = perfume;
        QVector<short> flavour(21, 0);
        flavour[0] = 9;
        m.Flavour = flavour;
        const RMFilter filter(QList<RawMaterial> { m });
        QCOMPARE(filter.apply(RMFilter::PerfumeApplication, 3).size(), 1);
        QCOMPARE(filter.apply(RMFilter::PerfumeApplication, 4).size(), 0);
        // With -1 no application is chosen, and then nothing passes an application option.
        QCOMPARE(filter.apply(RMFilter::PerfumeApplication, -1).size(), 0);
        QCOMPARE(filter.apply(RMFilter::FlavourApplication, 1).size(), 1);
        // For application 1 the flavour value is 9 but the perfume value is 0. Both options have
        // to be met, so the material fails.
        QCOMPARE(
            filter.apply(RMFilter::FlavourApplication | RMFilter::PerfumeApplication, 1).size(), 0);
    }

    void allergens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safety");
        QTest::addColumn<bool>("allergen");
        // The safety text is empty in the rows that expect an allergen by name, so the name alone
        // must decide.
        QTest::newRow("coumarin") << "Coumarin"
                                  << "" << true;
        QTest::newRow("dilution") << "Coumarin 10% in DPG"
                                  << "" << true;
        QTest::newRow("second name") << "Treemoss absolute"
                                     << "" << true;
        QTest::newRow("long name") << "HYDROXYISOHEXYL 3-CYCLOHEXENE CARBOXALDEHYDE"
                                   << "" << true;
        // A name close to those of listed substances must not count as one of them.
        QTest::newRow("linalyl acetate") << "Linalyl acetate"
                                         << "" << false;
        // The name is no allergen here; the phrase in the safety text is enough, in any mix of
        // upper and lower case.
        QTest::newRow("safety text") << "Hedione"
                                     << "labelLING REQUIREMENT (IFRA)" << true;
        QTest::newRow("nothing") << "Hedione"
                                 << "none" << false;
    }

    void allergens()
    {
        QFETCH(QString, name);
        QFETCH(QString, safety);
        QFETCH(bool, allergen);
        RawMaterial m = makeTestMaterial(1, name);
        m.Safty = safety;
        QCOMPARE(RMFilter::isAllergen(m), allergen);
    }

    void similarity()
    {
        QList<RawMaterial> list;
        // Compared with the class "CF" below, the first four codes are similar and the last three
        // are not. That fits a rule of the same first letter or the same two letters swapped,
        // without regard to case: "CX" and "fc" pass, while "XC" and "FF" do not.
        const QStringList codes = { "CX", "C", "FC", "fc", "XC", "FF", "" };
        for (int i = 0; i < codes.size(); ++i) {
            RawMaterial m = makeTestMaterial(i + 1, codes.at(i));
            m.CLass2 = codes.at(i);
            list << m;
        }
        RawMaterial reference = makeTestMaterial(1, "CX");
        reference.CLass2 = QStringLiteral("CF");
        QCOMPARE(sortedIds(RMFilter(list).similarTo(reference)), (QList<qint64> { 1, 2, 3, 4 }));
    }

    void exclusions()
    {
        RawMaterial solution = makeTestMaterial(1, "Rose Absolute 10% in DPG");
        RawMaterial hashed = makeTestMaterial(2, "Rose #2");
        RawMaterial compounded = makeTestMaterial(3, "Rose base");
        compounded.Contains = QStringLiteral("COMPOUNDED from 12 materials");
        RawMaterial plain = makeTestMaterial(4, "Rose");
        // Each of the first three materials meets one ground for exclusion: a '%' in the name, a
        // '#' in the name, and "compounded" in the contents. The four searches below go through
        // every combination of the two switches.
        const RMFilter filter(QList<RawMaterial> { solution, hashed, compounded, plain });
        QCOMPARE(sortedIds(filter.search("rose", RMFilter::SearchNames, false, false, false)),
                 (QList<qint64> { 1, 2, 3, 4 }));
        QCOMPARE(sortedIds(filter.search("rose", RMFilter::SearchNames, true, false, false)),
                 (QList<qint64> { 2, 3, 4 }));
        QCOMPARE(sortedIds(filter.search("rose", RMFilter::SearchNames, false, true, false)),
                 (QList<qint64> { 1, 4 }));
        QCOMPARE(sortedIds(filter.search("rose", RMFilter::SearchNames, true, true, false)),
                 (QList<qint64> { 4 }));
    }

    // An invalid record in the middle of a range is skipped (and marked as
    // not matching); the scan goes on to the end of the range.
    void invalidRecordMidList_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one range") << 1;
        // Ten rows in four ranges are 0-2, 3-5, 6-8 and 9, so the invalid rows 1 and 5 fall in the
        // middle of one range and at the end of another.
        QTest::newRow("four ranges") << 4;
    }

    void invalidRecordMidList()
    {
        QFETCH(int, threads);
        QList<RawMaterial> list;
        for (int i = 1; i <= 10; ++i)
            list << makeTestMaterial(i, QStringLiteral("Rose %1").arg(i));
        // Rows count from 0, so these two replace the materials with Ids 2 and 6, which are
        // missing from the answers below.
        list[1] = RawMaterial();
        list[5] = RawMaterial();

        RMFilter onList(list);
        onList.setThreadCount(threads);
        QCOMPARE(sortedIds(onList.search("rose", RMFilter::SearchNames, false, false, false)),
                 (QList<qint64> { 1, 3, 4, 5, 7, 8, 9, 10 }));
        // With no option set nothing is looked at, so over a list the invalid records are part of
        // the answer.
        QCOMPARE(onList.apply(RMFilter::Options(), -1).size(), 10);

        MaterialsModel model;
        model.setMaterials(list);
        RMFilter onModel(&model);
        onModel.setThreadCount(threads);
        // None of the materials passes, which leaves marks on the model before the search. The
        // search then has to clear the mark of each row it finds, as the loop at the end checks.
        QCOMPARE(sortedIds(onModel.apply(RMFilter::UserMaterialsOnly | RMFilter::StockOnly, -1)),
                 QList<qint64>());
        QCOMPARE(sortedIds(onModel.search("rose", RMFilter::SearchNames, false, false, false)),
                 (QList<qint64> { 1, 3, 4, 5, 7, 8, 9, 10 }));
        for (int row = 0; row < 10; ++row)
            QCOMPARE(model.index(row, 0).data(MaterialsModel::MarkRole).toBool(),
                     row == 1 || row == 5);
    }

    void marksOverModel()
    {
        const QList<RawMaterial> list = variedMaterials(200);
        MaterialsModel model;
        model.setMaterials(list);
        // Counts the model's signal, which must come once for each question, however many threads
        // do the work.
        QSignalSpy filtered(&model, &MaterialsModel::filtered);
        RMFilter filter(&model);
        filter.setThreadCount(4);

        const QList<RawMaterial> stock = filter.apply(RMFilter::StockOnly, -1).materials();
        QCOMPARE(filtered.count(), 1);
        // The same question to a filter over the list gives the expected set, so both kinds of
        // source must agree.
        QCOMPARE(sortedIds(stock), sortedIds(RMFilter(list).apply(RMFilter::StockOnly, -1)));
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.index(row, 0).data(MaterialsModel::MarkRole).toBool(),
                     !MaterialFilters::isStockItem(list.at(row)));

        // Among the stock items only: rows already marked stay marked and are
        // not looked at again.
        const QList<RawMaterial> stockRoses
            = filter.search("rose", RMFilter::SearchNames, false, false, true).materials();
        // The last argument of the search was true, which limits it to unmarked rows. Otherwise
        // roses that are not stock items would lose their marks and be answered too.
        QCOMPARE(filtered.count(), 2);
        for (int row = 0; row < model.rowCount(); ++row) {
            const RawMaterial &m = list.at(row);
            const bool passes = MaterialFilters::isStockItem(m)
                && joinedSearchText(m, RMFilter::SearchNames).contains("rose", Qt::CaseInsensitive);
            QCOMPARE(model.index(row, 0).data(MaterialsModel::MarkRole).toBool(), !passes);
            QCOMPARE(ids(stockRoses).contains(qint64(m.Id)), passes);
        }

        // No option: nothing scanned, every mark cleared, nothing answered.
        QVERIFY(filter.apply(RMFilter::Options(), 1).isEmpty());
        // The signal comes although nothing was scanned, because the marks have changed. Over a
        // list the same question answers every material instead of none.
        QCOMPARE(filtered.count(), 3);
        for (int row = 0; row < model.rowCount(); ++row)
            QVERIFY(!model.index(row, 0).data(MaterialsModel::MarkRole).toBool());
    }

    // An answer holds its materials' places; its records are made when asked,
    // also after the filter and the caller's list are gone. Over a model they
    // are the model's records of the answered rows, none once it is gone.
    void answerOutlivesItsFilter()
    {
        // Declared outside the block below so that the answers live on when the list and both
        // filters end with it.
        RMFilterResult onList;
        RMFilterResult onModel;
        QList<RawMaterial> expected;
        // Held by pointer so that the test can destroy the model while an answer over it still
        // exists.
        auto model = std::make_unique<MaterialsModel>();
        {
            QList<RawMaterial> list;
            for (qint64 id = 1; id <= 6; ++id) {
                RawMaterial m = makeTestMaterial(id, QStringLiteral("Material %1").arg(id));
                if (id % 2 == 0)
                    m.StockRef6 = QStringLiteral("*%1").arg(id);
                list << m;
            }
            expected = { list.at(1), list.at(3), list.at(5) };
            model->setMaterials(list);
            RMFilter filter(list);
            filter.setThreadCount(3);
            onList = filter.apply(RMFilter::StockOnly, -1);
            RMFilter overModel(model.get());
            overModel.setThreadCount(3);
            onModel = overModel.apply(RMFilter::StockOnly, -1);
        }
        // Places are row numbers from 0, not Ids: the materials with Ids 2, 4 and 6 stand in rows
        // 1, 3 and 5.
        QCOMPARE(onList.places(), (QVector<int> { 1, 3, 5 }));
        QCOMPARE(onModel.places(), onList.places());
        for (const RMFilterResult &answer : { onList, onModel }) {
            const QList<RawMaterial> found = answer.materials();
            QCOMPARE(found.size(), expected.size());
            for (int i = 0; i < found.size(); ++i)
                QCOMPARE(found.at(i).data(), expected.at(i).data());
        }
        // With the model gone, the answer over it still knows its three places, so size() stays 3,
        // but no records can be made from them. The answer over the list keeps what it needs
        // itself.
        model.reset();
        QCOMPARE(onModel.size(), 3);
        QVERIFY(onModel.materials().isEmpty());
        QCOMPARE(ids(onList), (QList<qint64> { 2, 4, 6 }));
    }

    // With no option the answer is the list itself, shared: no record is
    // made anew, however long the list (the wizard's widest scope).
    void noOptionAnswersTheListItself()
    {
        QList<RawMaterial> list = variedMaterials(50);
        // An invalid record belongs to the answer too, since without an option nothing is checked.
        list[7] = RawMaterial();
        const RMFilterResult answer = RMFilter(list).apply(RMFilter::Options(), -1);
        QVector<int> every(list.size());
        std::iota(every.begin(), every.end(), 0);
        QCOMPARE(answer.places(), every);
        const QList<RawMaterial> all = answer.materials();
        QCOMPARE(all.size(), list.size());
        // Equal addresses show that both lists use the same storage. They are read with at(),
        // because a non-const operator[] could detach a shared list and move its elements.
        for (int i = 0; i < list.size(); ++i)
            QCOMPARE(&all.at(i), &list.at(i));
    }

    void unmarkedOnlyOverList()
    {
        const QList<RawMaterial> list = variedMaterials(20);
        // A plain list has no marks, so a search limited to unmarked rows answers nothing, even
        // for an empty text that would otherwise match every material.
        QVERIFY(RMFilter(list).search("", RMFilter::SearchAll, false, false, true).isEmpty());
    }

    void emptySources()
    {
        MaterialsModel model;
        QSignalSpy filtered(&model, &MaterialsModel::filtered);
        RMFilter onModel(&model);
        QVERIFY(onModel.search("rose", RMFilter::SearchAll, false, false, false).isEmpty());
        QVERIFY(onModel.similarTo(makeTestMaterial(1, "Rose")).isEmpty());
        // The signal comes for each of the two questions, though the model has no rows to mark.
        QCOMPARE(filtered.count(), 2);
        QVERIFY(RMFilter(QList<RawMaterial>()).apply(RMFilter::StockOnly, -1).isEmpty());
        // An empty list must work on both paths: the scan with an option set, and the answer that
        // is the list itself.
        QVERIFY(RMFilter(QList<RawMaterial>()).apply(RMFilter::Options(), -1).isEmpty());
    }
};

// As the class is defined in this .cpp file, its moc output has to be included after it.
BRELVIK_TEST_MAIN(TestRMFilter)
#include "tst_rmfilter.moc"
