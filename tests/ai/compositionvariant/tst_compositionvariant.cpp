/*
 * Pins down how chosen sexes and fragrance families combine into variants, and how one variant
 * becomes prompt text and a caption. Each _data slot fills a table, and Qt Test runs the slot of
 * the matching name once per row, fetching columns by name. The order of the variants is part of
 * what is tested, since a limited list must equal the front of the full one.
 */
#include "CompositionVariant.h"
#include "TestEnvironment.h"

#include <QtTest>

using Variants = QList<CompositionVariant>;
Q_DECLARE_METATYPE(Variants)

namespace {

const QStringList FourFamilies { "Floral", "Chypre", "Fougere", "Oriental" };

// Sex alternates while the family moves on too. By index in FourFamilies, Female takes 0, 1, 2, 3
// and Male takes 2, 3, 0, 1, so the 2 x 4 = 8 pairs each occur once and the first six still hold
// three of each sex.
const Variants EightPairs {
    { "Female", "Floral" },   { "Male", "Fougere" },   { "Female", "Chypre" },
    { "Male", "Oriental" },   { "Female", "Fougere" }, { "Male", "Floral" },
    { "Female", "Oriental" }, { "Male", "Chypre" },
};

} // namespace

namespace QTest {
// QCOMPARE uses this to print both lists when they differ. It must be declared before the first
// QCOMPARE on Variants, and Qt Test releases the text with delete[], which is why it comes from
// qstrdup().
template<> char *toString(const Variants &variants)
{
    QStringList texts;
    for (const CompositionVariant &v : variants)
        texts.append("(" + v.sex + ", " + v.family + ")");
    return qstrdup(qPrintable(texts.join(' ')));
}
} // namespace QTest

class TestCompositionVariant : public QObject
{
    Q_OBJECT

private slots:
    void variants_data()
    {
        QTest::addColumn<QStringList>("sexes");
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<int>("limit");
        QTest::addColumn<Variants>("expected");

        const QStringList two { "Female", "Male" };
        QTest::newRow("2x4, no limit") << two << FourFamilies << 0 << EightPairs;
        QTest::newRow("2x4, limit 6") << two << FourFamilies << 6 << EightPairs.mid(0, 6);
        // A negative limit acts like 0: nothing is cut.
        QTest::newRow("2x4, limit -1") << two << FourFamilies << -1 << EightPairs;
        QTest::newRow("2x4, limit 8") << two << FourFamilies << 8 << EightPairs;
        QTest::newRow("2x4, limit 20") << two << FourFamilies << 20 << EightPairs;
        // With fewer families than sexes the family index wraps: 0, 1, 0 in the first round, then
        // 1, 0, 1, so no pair repeats.
        QTest::newRow("3x2") << QStringList { "Female", "Male", "Unisex" }
                             << QStringList { "Floral", "Woody" } << 0
                             << Variants { { "Female", "Floral" }, { "Male", "Woody" },
                                           { "Unisex", "Floral" }, { "Female", "Woody" },
                                           { "Male", "Floral" },   { "Unisex", "Woody" } };
        // Duplicates are found after trimming. The empty family list still yields one variant,
        // with an empty family.
        QTest::newRow("repeat after trimming")
            << QStringList { "Female", "Female " } << QStringList() << 0
            << Variants { { "Female", "" } };
        QTest::newRow("empty entries dropped")
            << QStringList { "", "  " } << QStringList { " Fresh", "", "Fresh" } << 0
            << Variants { { "", "Fresh" } };
        QTest::newRow("families only") << QStringList() << QStringList { "Woody", "Floral" } << 0
                                       << Variants { { "", "Woody" }, { "", "Floral" } };
        // No choice at all gives one empty variant, not an empty list, so a caller still has
        // something to run.
        QTest::newRow("nothing chosen")
            << QStringList() << QStringList() << 0 << Variants { { "", "" } };
        QTest::newRow("nothing chosen, limit 1")
            << QStringList() << QStringList() << 1 << Variants { { "", "" } };
    }
    void variants()
    {
        QFETCH(QStringList, sexes);
        QFETCH(QStringList, families);
        QFETCH(int, limit);
        QFETCH(Variants, expected);
        QCOMPARE(composeVariants(sexes, families, limit), expected);
    }

    void suffixAndLabel_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("label");
        // The suffix starts with a blank because it is appended to a brief. In the label, the
        // blank after \xB7 also ends the hex escape; a C directly behind it would be read as
        // another digit.
        QTest::newRow("both") << "Male"
                              << "Chypre"
                              << " Make it Male. Fragrance family: Chypre."
                              << QString::fromUtf8("Male \xC2\xB7 Chypre");
        QTest::newRow("family only") << ""
                                     << "Fresh"
                                     << " Fragrance family: Fresh."
                                     << "Fresh";
        QTest::newRow("sex only") << "Unisex"
                                  << ""
                                  << " Make it Unisex."
                                  << "Unisex";
        QTest::newRow("neither") << ""
                                 << ""
                                 << ""
                                 << "Default";
    }
    void suffixAndLabel()
    {
        QFETCH(QString, sex);
        QFETCH(QString, family);
        const CompositionVariant variant { sex, family };
        QTEST(variantBriefSuffix(variant), "suffix");
        QTEST(variantLabel(variant), "label");
    }
};

BRELVIK_TEST_MAIN(TestCompositionVariant)
#include "tst_compositionvariant.moc"
