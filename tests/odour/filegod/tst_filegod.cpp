/*
 * Pins down how FileGod scores materials against an odour and doses them. parseDescription raises
 * an entry's description score by word matches, selectMaterials sets its class score from the
 * odour classes, and both bring the total up to date as the sum of the two; quantify then picks by
 * total and turns the target into amounts. itemFor makes a missing entry, while find only looks
 * one up. The factors come from the definitions file, which init replaces with an empty one and
 * some rows fill, so use() has to precede the FileGod calls.
 */
#include "../OdourDefinitions.h"
#include "../OdourTestMaterials.h"

#include "FileGod.h"
#include "TestEnvironment.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<RawMaterial>)

namespace {

RawMaterial textMaterial(qint64 id, const QString &name, const QString &description = QString(),
                         const QString &synonyms = QString())
{
    RawMaterial m = makeTestMaterial(id, name);
    m.OdourDescription = description;
    m.Synonyms = synonyms;
    return m;
}

// A placeable material: dominant class `dominant` of value `value`.
RawMaterial doseMaterial(qint64 id, int dominant, double value, double impact, double doseMin, double doseMax)
{
    RawMaterial m = makeTestMaterial(id, QStringLiteral("Dosed %1").arg(id));
    Odosets classes;
    classes[dominant] = value;
    m.Class = classes;
    m.Impact = impact;
    m.DoseFraMin = doseMin;
    m.DoseFraMax = doseMax;
    return m;
}

QString words(int count, const QString &word)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << word;
    return list.join(QLatin1Char(' '));
}

} // namespace

class TestFileGod : public QObject
{
    Q_OBJECT

private:
    OdourDefinitions m_definitions;

private slots:
    void initTestCase() { QVERIFY(m_definitions.isValid()); }
    // QtTest calls this before every data row too, so no row inherits another's definitions and
    // the default factors apply.
    void init() { m_definitions.use(QByteArray()); }

    // With n pieces, piece i counted from 0 weighs n + 1 - i, and a word found at position p of a
    // text of length L keeps (L - p) / L of that. The text is the name, the odour description and
    // the synonyms run together without separators. Only a word found in the name brings in the
    // name's factors.
    void parseDescriptionScoresWordsByPlace_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QByteArray>("definitions");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("odour");
        QTest::addColumn<QString>("synonyms");
        QTest::addColumn<bool>("scored");
        QTest::addColumn<double>("score");

        // "rose, jasmine" is ROSE, an empty piece and JASMINE: ROSE weighs 4
        // and counts twice for being in the name.
        QTest::newRow("first word in the name") << "rose, jasmine" << QByteArray() << "Rose" << ""
                                                << "" << true << 8.0;
        QTest::newRow("the name factor from the definitions")
            << "rose, jasmine" << QByteArray("[GODVariables]\nGetGODMatsP0=3\n") << "Rose" << "" << ""
            << true << 12.0;
        // JASMINE is piece 2 of 3 and weighs 2. It starts at position 4 of "Rosejasmine", so 7 of
        // 11 characters remain and 2 x 7 / 11 is added to ROSE's 8.
        QTest::newRow("a later word in the description, away from the start")
            << "rose, jasmine" << QByteArray() << "Rose" << "jasmine" << "" << true << 8 + 2 * 7.0 / 11;
        QTest::newRow("found at the start of a text: full weight")
            << "woody" << QByteArray() << "" << "woodyabcde" << "" << true << 2.0;
        QTest::newRow("found half way: half the weight")
            << "woody" << QByteArray() << "" << "abcdewoody" << "" << true << 1.0;
        QTest::newRow("synonyms are searched last")
            << "musk" << QByteArray() << "" << "abcdef" << "musk" << true << 2 * 4.0 / 10;
        // A single piece weighs 2; being in the name doubles it and the oil multiplies it by 1.2,
        // which gives 4.8.
        QTest::newRow("oil in the name")
            << "rose" << QByteArray() << "Rose Oil" << "" << "" << true << 2 * 2 * 1.2;
        QTest::newRow("absolute oil in the name")
            << "rose" << QByteArray() << "Rose Absolute Oil" << "" << "" << true << 2 * 2 * 1.2 * 1.2;
        // The name factor is set to 1 so that the 5 shows by itself. ROSE starts at position 9 of
        // 13, which leaves 4 / 13.
        QTest::newRow("quenaris base, tuned")
            << "rose" << QByteArray("[GODVariables]\nGetGODMatsPOQN=5\nGetGODMatsP0=1\n") << "Quenaris Rose"
            << "" << "" << true << 2 * 4.0 / 13 * 5;
        // ROSE is found in the description, at position 3 of 7, so neither the 2 nor the 1.2
        // applies although the name is Oil.
        QTest::newRow("the name's factors need the word in the name")
            << "rose" << QByteArray() << "Oil" << "rose" << "" << true << 2 * 4.0 / 7;
        // ROSE then OIL: the second word's factors multiply the first's score too.
        QTest::newRow("the factors apply to the whole score")
            << "rose oil" << QByteArray() << "Rose Oil" << "" << "" << true << (3 * 2 * 1.2 + 2 * 3.0 / 8) * 2 * 1.2;
        // The trailing digit leaves no empty piece behind: ROSE is alone, weighs 2 and is doubled
        // to 4. A second piece would have made it 6.
        QTest::newRow("digits split words") << "rose2" << QByteArray() << "Rose" << "" << "" << true << 4.0;
        QTest::newRow("a tab does not split") << "rose\tjasmine" << QByteArray() << "Rose" << "jasmine" << ""
                                              << false << 0.0;
        QTest::newRow("a one-letter word never matches") << "r" << QByteArray() << "Rose" << "" << "" << false << 0.0;
        QTest::newRow("a two-letter word does") << "ro" << QByteArray() << "Rose" << "" << "" << true << 4.0;
        QTest::newRow("empty description") << "" << QByteArray() << "Rose" << "" << "" << false << 0.0;
        QTest::newRow("only cleaned characters") << ".,-;: 123" << QByteArray() << "Rose" << "" << "" << false << 0.0;
        // The synonym turns MARK into a part of the placeholder. The match starts one character
        // into a text of 50, so 49 / 50 of the weight 2 is left.
        QTest::newRow("no text: the placeholder is searched")
            << "mark" << QByteArray("[GODSynonyms]\nMARK=x(*||*)x\n") << "" << "" << "" << true << 2 * 49.0 / 50;
        QTest::newRow("no text: nothing else matches") << "rose" << QByteArray() << "" << "" << "" << false << 0.0;
        QTest::newRow("a synonym replaces its word")
            << "rosa" << QByteArray("[GODSynonyms]\nROSA=ROSE\n") << "Rose" << "" << "" << true << 4.0;
        QTest::newRow("a synonym written in another case")
            << "rosa" << QByteArray("[godsynonyms]\nRosa=ROSE\n") << "Rose" << "" << "" << true << 4.0;
        // The text is compared in upper case but the replacement is not converted, so a lower-case
        // one finds nothing.
        QTest::newRow("a synonym is used as written")
            << "rosa" << QByteArray("[GODSynonyms]\nROSA=rose\n") << "Rose" << "" << "" << false << 0.0;
        // Piece 999 weighs n + 1 - 999 = 2 with n cut to 1000; piece 1200 is not read.
        QTest::newRow("only the first 1000 pieces")
            << words(999, "qq") + " amber " + words(200, "qq") + " musk " + words(299, "qq") << QByteArray() << ""
            << "amber musk" << "" << true << 2.0;
    }

    void parseDescriptionScoresWordsByPlace()
    {
        QFETCH(QString, description);
        QFETCH(QByteArray, definitions);
        QFETCH(QString, name);
        QFETCH(QString, odour);
        QFETCH(QString, synonyms);
        QFETCH(bool, scored);
        QFETCH(double, score);
        m_definitions.use(definitions);
        const RawMaterial material = textMaterial(1, name, odour, synonyms);
        FileGod god;
        god.parseDescription(description, { material });
        // find() makes no entry, so null means that the parsing made none; itemFor() would hide
        // that here.
        const FileGod::Item *item = god.find(material);
        QCOMPARE(item != nullptr, scored);
        if (!item)
            return;
        QVERIFY2(qAbs(item->descriptionScore() - score) < 1e-9, qPrintable(QString::number(item->descriptionScore())));
        QCOMPARE(item->total(), item->descriptionScore());
    }

    void wordScoresAddUpAndKeepTheTotal()
    {
        const QList<RawMaterial> materials { textMaterial(1, "Rose"), textMaterial(2, "Jasmine", "rose like") };
        FileGod god;
        // The class score is written directly, which leaves the total stale; the parsing has to
        // bring the 10 into it.
        god.itemFor(materials[0])[FileGod::ClassScore] = 10;
        god.parseDescription("rose", materials);
        god.parseDescription("rose", materials);
        const FileGod::Item *rose = god.find(materials[0]);
        QVERIFY(rose);
        // The first call gives 2 x 2 = 4. The second adds 2 and doubles the whole again, (4 + 2) x
        // 2 = 12, so repeated calls do not simply add 4 each.
        QCOMPARE(rose->descriptionScore(), (2 * 2.0) * 2 + 2 * 2);
        QCOMPARE(rose->total(), rose->descriptionScore() + 10);
        const FileGod::Item *jasmine = god.find(materials[1]);
        QVERIFY(jasmine);
        // ROSE is not in this name but at position 7 of 16, so each call adds 2 x 9 / 16 without a
        // name factor, 2.25 in all.
        QCOMPARE(jasmine->descriptionScore(), 2 * 2 * 9.0 / 16);
    }

    // `change` is what class A alone contributes: 1 when both sides are 0, minus the material's
    // value when only the material has the class, and plus the material's own value, not the
    // target's, when both have it. Values past the limits add nothing.
    void selectMaterialsComparesClassByClass_data()
    {
        QTest::addColumn<double>("material");
        QTest::addColumn<double>("target");
        QTest::addColumn<QByteArray>("definitions");
        QTest::addColumn<double>("change");

        // Class A as given; the other 25 classes are 0 in both and add 1 each.
        QTest::newRow("both 0") << 0.0 << 0.0 << QByteArray() << 1.0;
        QTest::newRow("target lacks it: penalty") << 40.0 << 0.0 << QByteArray() << -40.0;
        QTest::newRow("target lacks it, at 100") << 100.0 << 0.0 << QByteArray() << -100.0;
        QTest::newRow("target lacks it, above 100: nothing") << 150.0 << 0.0 << QByteArray() << 0.0;
        QTest::newRow("equal") << 40.0 << 40.0 << QByteArray() << 40.0;
        QTest::newRow("below the target") << 20.0 << 40.0 << QByteArray() << 20.0;
        QTest::newRow("above the target, below 100") << 60.0 << 40.0 << QByteArray() << 60.0;
        // The limit is strict for a value above the target, whereas the penalty for a class the
        // target lacks still counts at exactly 100.
        QTest::newRow("at 100 above the target: nothing") << 100.0 << 40.0 << QByteArray() << 0.0;
        QTest::newRow("above 100: nothing") << 150.0 << 40.0 << QByteArray() << 0.0;
        QTest::newRow("equal above 100") << 150.0 << 150.0 << QByteArray() << 150.0;
        QTest::newRow("missing where the target has it: nothing") << 0.0 << 40.0 << QByteArray() << 0.0;
        QTest::newRow("negative: nothing") << -5.0 << 0.0 << QByteArray() << 0.0;
        // The three factors show one per row: 2 for both 0, -40 x 3 = -120 for the penalty and 40
        // x 0.5 = 20 for the reward.
        const QByteArray tuned("[GODVariables]\nGetGODClassBothZero=2\nGetGODClassZeroMore=3\nGetGODClassBoth=0.5\n");
        QTest::newRow("tuned both 0") << 0.0 << 0.0 << tuned << 2.0;
        QTest::newRow("tuned penalty") << 40.0 << 0.0 << tuned << -120.0;
        QTest::newRow("tuned reward") << 40.0 << 40.0 << tuned << 20.0;
    }

    void selectMaterialsComparesClassByClass()
    {
        QFETCH(double, material);
        QFETCH(double, target);
        QFETCH(QByteArray, definitions);
        QFETCH(double, change);
        m_definitions.use(definitions);
        // The other classes follow the definitions too, 25 in all by default and 50 in the tuned
        // rows, so this is read after use().
        const double otherClasses
            = 25 * Singleton<BrelvikConfig>::instance()->godVariable("GetGODClassBothZero", 1).toDouble();
        RawMaterial m = makeTestMaterial(1, "Probe");
        Odosets classes;
        classes[0] = material;
        m.Class = classes;
        Odosets goal;
        goal[0] = target;
        FileGod god;
        // The description score must survive and enter the total: in the tuned penalty row 7 + 50
        // - 120 = -63.
        god.itemFor(m)[FileGod::DescriptionScore] = 7;
        god.selectMaterials(goal, { m });
        const FileGod::Item *item = god.find(m);
        QVERIFY(item);
        QCOMPARE(item->classScore(), otherClasses + change);
        QCOMPARE(item->total(), 7 + otherClasses + change);
    }

    void selectMaterialsMakesNoEntryWhenNothingCounts()
    {
        RawMaterial m = makeTestMaterial(1, "Probe");
        // With 50 in all 26 classes no class is 0 on both sides, so not even the 1 for a shared
        // absence is earned.
        Odosets goal;
        for (int j = 0; j < 26; ++j)
            goal[j] = 50;
        FileGod god;
        god.selectMaterials(goal, { m });
        QCOMPARE(god.count(), 0);
        QVERIFY(!god.find(m));
    }

    // An amount is q = target x f / (class x impact / 10000), capped at f times the maximum dose
    // and then raised to the minimum dose. f is 1 - count / 100, held between 0.1 and 0.9. A
    // placed amount lowers the target before the next pick.
    void quantifyPicksByTotalAndDoses_data()
    {
        QTest::addColumn<QList<RawMaterial>>("materials");
        QTest::addColumn<QVector<double>>("totals");
        QTest::addColumn<Odosets>("target");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("definitions");
        QTest::addColumn<Amounts>("expected");

        Odosets a40;
        a40[0] = 40;
        // f = 0.5 at count 50; q = 40 x 0.5 / (40 x 100 / 10000) = 50, over the
        // maximum 10, so 0.5 x 10 = 5; the target loses 40 x 100 x 5 / 10000 = 2.
        QTest::newRow("capped to f x the maximum dose")
            << QList<RawMaterial> { doseMaterial(1, 0, 40, 100, 0, 10) } << QVector<double> { 50 } << a40 << 50
            << QByteArray() << Amounts { { 1, 5 } };
        // The first pick leaves 40 - 2 = 38, so the second gets 38 x 0.5 / 0.4 = 47.5, just under
        // its cap of 50.
        QTest::newRow("the next pick sees what is left of the target")
            << QList<RawMaterial> { doseMaterial(1, 0, 40, 100, 0, 10), doseMaterial(2, 0, 40, 100, 0, 100) }
            << QVector<double> { 50, 40 } << a40 << 50 << QByteArray() << Amounts { { 1, 5 }, { 2, 38 * 0.5 / 0.4 } };
        // Both q and the cap of 0.5 x 100 are 50 here; the minimum of 70 wins over the cap.
        QTest::newRow("raised to the minimum dose")
            << QList<RawMaterial> { doseMaterial(1, 0, 40, 100, 70, 100) } << QVector<double> { 50 } << a40 << 50
            << QByteArray() << Amounts { { 1, 70 } };
        // The cap is 0, yet the material stays in the result with that amount instead of being
        // left out.
        QTest::newRow("no maximum dose: amount 0")
            << QList<RawMaterial> { doseMaterial(1, 0, 40, 100, 0, 0) } << QVector<double> { 50 } << a40 << 50
            << QByteArray() << Amounts { { 1, 0 } };
        // 1 - 95 / 100 = 0.05 is raised to 0.1, which gives 10; the maximum of 1000 keeps the cap
        // out of the way.
        QTest::newRow("f at its least") << QList<RawMaterial> { doseMaterial(1, 0, 40, 100, 0, 1000) }
                                        << QVector<double> { 50 } << a40 << 95 << QByteArray()
                                        << Amounts { { 1, 40 * 0.1 / 0.4 } };
        QTest::newRow("f at its most") << QList<RawMaterial> { doseMaterial(1, 0, 40, 100, 0, 1000) }
                                       << QVector<double> { 50 } << a40 << 1 << QByteArray()
                                       << Amounts { { 1, 40 * 0.9 / 0.4 } };
        // Both scales change: f = 1 - 50 / 200 = 0.75 and the divisor is 40 x 100 / 20000 = 0.2,
        // so the amount is 150.
        QTest::newRow("scales from the definitions")
            << QList<RawMaterial> { doseMaterial(1, 0, 40, 100, 0, 1000) } << QVector<double> { 50 } << a40 << 50
            << QByteArray("[GODVariables]\nSortGODItemDivx=20000\nSortGODItem100=200\n")
            << Amounts { { 1, 40 * 0.75 / 0.2 } };
        {
            RawMaterial m = doseMaterial(1, 0, 5.5, 100, 0, 1000);
            Odosets classes = m.Class;
            classes[1] = 5.2;
            m.Class = classes;
            // The target lacks A, so an amount appears only if B is taken as dominant. The dose
            // uses the whole number 5 as well: 5 x 100 / 10000 = 0.05 gives 400.
            Odosets onlyB;
            onlyB[1] = 40;
            // The comparison is with the whole number kept so far: 5.2 > 5.
            QTest::newRow("5.5 then 5.2: the second class dominates")
                << QList<RawMaterial> { m } << QVector<double> { 50 } << onlyB << 50 << QByteArray()
                << Amounts { { 1, 40 * 0.5 / (5 * 100 / 10000.0) } };
        }
        // A material that cannot be placed is absent from the result, unlike one capped to 0.
        QTest::newRow("dominant class under 2")
            << QList<RawMaterial> { doseMaterial(1, 0, 1.9, 100, 0, 10) } << QVector<double> { 50 } << a40 << 50
            << QByteArray() << Amounts();
        QTest::newRow("dominant class over 100")
            << QList<RawMaterial> { doseMaterial(1, 0, 101, 100, 0, 10) } << QVector<double> { 50 } << a40 << 50
            << QByteArray() << Amounts();
        {
            Odosets low;
            low[0] = 1;
            QTest::newRow("target of 1 in the dominant class")
                << QList<RawMaterial> { doseMaterial(1, 0, 40, 100, 0, 10) } << QVector<double> { 50 } << low << 50
                << QByteArray() << Amounts();
        }
        // An impact of 0 would make the divisor of q zero, so such a material is passed over.
        QTest::newRow("no impact") << QList<RawMaterial> { doseMaterial(1, 0, 40, 0, 0, 10) }
                                   << QVector<double> { 50 } << a40 << 50 << QByteArray() << Amounts();
        QTest::newRow("impact of 10000") << QList<RawMaterial> { doseMaterial(1, 0, 40, 10000, 0, 10) }
                                         << QVector<double> { 50 } << a40 << 50 << QByteArray() << Amounts();

        const QList<RawMaterial> three { doseMaterial(1, 0, 40, 100, 0, 100), doseMaterial(2, 0, 40, 100, 0, 100),
                                         doseMaterial(3, 0, 40, 100, 0, 100) };
        // Material 2 leads with 9, gets 40 x 0.9 / 0.4 = 90 and fills the count, so the other two
        // are not reached.
        QTest::newRow("highest total first, count reached")
            << three << QVector<double> { 5, 9, 7 } << a40 << 1 << QByteArray() << Amounts { { 2, 90 } };
        QTest::newRow("count 0: one pick") << three << QVector<double> { 5, 9, 7 } << a40 << 0 << QByteArray()
                                           << Amounts { { 2, 40 * 0.9 / 0.4 } };
        QTest::newRow("negative count: one pick")
            << three << QVector<double> { 5, 9, 7 } << a40 << -3 << QByteArray() << Amounts { { 2, 40 * 0.9 / 0.4 } };
        // The first pick only needs a total above 0, but with a best total under 1 it is also the
        // last: material 3 with 0.6 gets nothing although the count is 50.
        QTest::newRow("no total reaches 1: one material")
            << three << QVector<double> { 0.5, 0.8, 0.6 } << a40 << 50 << QByteArray() << Amounts { { 2, 50 } };
        QTest::newRow("no total above 0: nothing")
            << three << QVector<double> { 0, -1, 0 } << a40 << 50 << QByteArray() << Amounts();
        // The next pick must have a lower total than the last, so material 2 is skipped for its
        // equal 6. The first amount takes 40 x 100 x 50 / 10000 = 20 from the target, and the
        // remaining 20 give material 3 an amount of 25.
        QTest::newRow("equal totals: only the first")
            << three << QVector<double> { 6, 6, 2 } << a40 << 50 << QByteArray()
            << Amounts { { 1, 50 }, { 3, (40 - 20) * 0.5 / 0.4 } };
        QTest::newRow("totals of 10000 or more are never picked")
            << three << QVector<double> { 10000, 20000, 3 } << a40 << 50 << QByteArray() << Amounts { { 3, 50 } };
        {
            // An unplaceable pick still counts as a pick but not towards the count.
            QList<RawMaterial> mixed = three;
            mixed.prepend(doseMaterial(4, 0, 1, 100, 0, 100));
            QTest::newRow("an unplaceable material is passed over")
                << mixed << QVector<double> { 9, 5, 4, 3 } << a40 << 1 << QByteArray() << Amounts { { 1, 90 } };
        }
    }

    void quantifyPicksByTotalAndDoses()
    {
        QFETCH(QList<RawMaterial>, materials);
        QFETCH(QVector<double>, totals);
        QFETCH(Odosets, target);
        QFETCH(int, count);
        QFETCH(QByteArray, definitions);
        QFETCH(Amounts, expected);
        m_definitions.use(definitions);
        FileGod god;
        for (int i = 0; i < materials.size(); ++i)
            god.itemFor(materials[i])[FileGod::Total] = totals[i];
        const Odosets before = target;
        const FormulaValues result = god.quantify(target, materials, count);
        const Amounts amounts = amountsById(result, materials);
        // amountsById() drops keys that belong to none of the materials, so equal counts show that
        // the result holds no such key.
        QCOMPARE(result.count(), amounts.count());
        QVERIFY2(sameAmounts(amounts, expected), qPrintable(QStringLiteral("%1 amounts, first %2")
                                                                .arg(amounts.size())
                                                                .arg(amounts.isEmpty() ? 0 : amounts.first())));
        // The target shrinks from pick to pick only inside quantify; the caller's own must come
        // back unchanged.
        QCOMPARE(target[0], before[0]);
    }

    void quantifyMakesAnEntryForEveryMaterial()
    {
        const QList<RawMaterial> materials { doseMaterial(1, 0, 40, 100, 0, 10), doseMaterial(2, 0, 40, 100, 0, 10) };
        FileGod god;
        god.quantify(Odosets(), materials, 5);
        QCOMPARE(god.count(), 2);
    }

    void anEntryStaysPutWhileOthersAreAdded()
    {
        FileGod god;
        const RawMaterial first = makeTestMaterial(1, "First");
        // itemFor() hands out a pointer into the entry that callers may keep, so a growing table
        // must not move the entries already made.
        double *entry = god.itemFor(first);
        entry[FileGod::ClassScore] = 3.5;
        for (int i = 0; i < 1000; ++i)
            god.itemFor(makeTestMaterial(100 + i, QStringLiteral("Other %1").arg(i)))[FileGod::Total] = i;
        QCOMPARE(god.count(), 1001);
        QCOMPARE(god.itemFor(first), entry);
        QCOMPARE(entry[FileGod::ClassScore], 3.5);
        // Written through the early pointer and read through find(), so both must reach the same
        // storage.
        entry[FileGod::Spare1] = 9;
        QCOMPARE(god.find(first)->numbers[FileGod::Spare1], 9.0);
    }

    void entriesAreKeyedByTheMaterialsIdentity()
    {
        FileGod god;
        const RawMaterial rose = makeTestMaterial(1, "Rose");
        const RawMaterial copy = rose;
        QCOMPARE(god.itemFor(copy), god.itemFor(rose));
        RawMaterial sameGuid = makeTestMaterial(2, "Other");
        sameGuid.guid = RawMaterial::GUID(rose.guid);
        QCOMPARE(god.itemFor(sameGuid), god.itemFor(rose));
        // Two materials with GUID 0 and the same Id 5 share an entry although their names differ.
        RawMaterial noGuidA = makeTestMaterial(5, "A");
        noGuidA.guid = 0;
        RawMaterial noGuidB = makeTestMaterial(5, "B");
        noGuidB.guid = 0;
        QCOMPARE(god.itemFor(noGuidA), god.itemFor(noGuidB));
        QVERIFY(god.itemFor(makeTestMaterial(6, "Rose two")) != god.itemFor(rose));
        QCOMPARE(god.count(), 3);
        // The entry keeps the material it was made for: the later one with the same GUID, Id 2 and
        // the name Other did not replace it.
        QCOMPARE(god.find(rose)->material().Id.value(), qint64(1));
        QCOMPARE(god.find(rose)->material().Name.value(), QString("Rose"));
    }

    void theDebugFormWritesTheFiveNumbers()
    {
        FileGod god;
        double *entry = god.itemFor(makeTestMaterial(1, "Rose"));
        entry[FileGod::DescriptionScore] = 1.5;
        entry[FileGod::ClassScore] = -2;
        entry[FileGod::Total] = -0.5;
        QString text;
        // A material built anew with the same Id finds the entry. The temporary QDebug ends with
        // the statement, which flushes its output into the string before it is read.
        QDebug(&text) << *god.find(makeTestMaterial(1, "Rose"));
        QCOMPARE(text.trimmed(), QString("1.5 -2 -0.5 0 0"));
        QString table;
        QDebug(&table) << god;
        QVERIFY2(table.contains("1.5 -2 -0.5 0 0"), qPrintable(table));
    }
};

BRELVIK_TEST_MAIN(TestFileGod)
#include "tst_filegod.moc"
