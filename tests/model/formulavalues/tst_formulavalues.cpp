#include <QtTest>

#include "FormulaValues.h"
#include "RawMaterial.h"

class TestFormulaValues : public QObject
{
    Q_OBJECT

private slots:
    void absentKeysReadZeroAndIndexingCreatesTheSlot()
    {
        FormulaValues values;
        QCOMPARE(values.value(7), 0.0);
        QCOMPARE(values.count(), 0);
        values[7];
        QCOMPARE(values.count(), 1);
        QCOMPARE(values.value(7), 0.0);
        values[7] += 2.5;
        QCOMPARE(values.value(7), 2.5);
    }

    void aMaterialIndexesByItsGuidWidened()
    {
        RawMaterial material;
        material.guid = RawMaterial::GUID(3000000000u);
        FormulaValues values;
        values[material] = 4.0;
        QCOMPARE(values.keys(), QList<FormulaValues::Key>{3000000000ull});
        QCOMPARE(values.value(3000000000ull), 4.0);
    }

    void copiesAreIndependentOnceWritten()
    {
        FormulaValues a;
        a[1] = 1.0;
        FormulaValues b = a;
        QCOMPARE(b, a);
        b[1] = 9.0;
        b[2] = 3.0;
        QCOMPARE(a.value(1), 1.0);
        QCOMPARE(a.count(), 1);
        QCOMPARE(b.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFormulaValues)
#include "tst_formulavalues.moc"
