/*
 * Checks the process-wide holders, which store a value and broadcast it through changed on each
 * set(). The holders are global, so a value set in one slot is still there in the next, and the
 * slots set what they need first. Materials are held as shared records, so later edits by the
 * producer show through the holder without a broadcast.
 */
#include "Holder.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QtTest>

class TestHolder : public QObject
{
    Q_OBJECT

private slots:
    void materialHolderBroadcastsEveryChange()
    {
        RawMaterial rose;
        rose.Name = QString("ROSE ABSOLUTE");
        QStringList heard;
        auto c = connect(&currentMaterialHolder, &SignalsSlots::changed, this,
                         [&](const RawMaterial &m) { heard << QString(m.Name); });
        currentMaterialHolder.set(rose);
        currentMaterialHolder.set(rose); // the same material twice: broadcast twice
        // The inner parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(heard, (QStringList{"ROSE ABSOLUTE", "ROSE ABSOLUTE"}));

        // A late listener hears only the next broadcast; the value is still readable.
        QSignalSpy late(&currentMaterialHolder, &SignalsSlots::changed);
        QCOMPARE(QString(currentMaterialHolder.value.Name), QString("ROSE ABSOLUTE"));
        QCOMPARE(late.count(), 0);
        // The lambda writes to the local heard, while its context object outlives this slot. Left
        // connected, a set() in a later slot would write to a destroyed list.
        disconnect(c);

        // The holder shares the producer's record.
        rose.Name = QString("ROSE OTTO");
        QCOMPARE(QString(currentMaterialHolder.value.Name), QString("ROSE OTTO"));
    }

    void aFieldCopyFollowsTheHeldMaterial()
    {
        RawMaterial a, b;
        a.Name = QString("IRIS");
        b.Name = QString("VETIVER");
        currentMaterialHolder.set(a);
        // Copies the field, not its text, so after set(b) it reads VETIVER without being assigned
        // again.
        Property<QString> name(currentMaterialHolder.value.Name);
        QCOMPARE(QString(name), QString("IRIS"));
        currentMaterialHolder.set(b);
        QCOMPARE(QString(name), QString("VETIVER"));
    }

    void separateHolders()
    {
        QSignalSpy print(&printMaterialHolder, &SignalsSlots::changed);
        QSignalSpy current(&currentMaterialHolder, &SignalsSlots::changed);
        printMaterialHolder.set(RawMaterial());
        QCOMPARE(print.count(), 1);
        QCOMPARE(current.count(), 0);
    }

    void tableHolder()
    {
        QSignalSpy spy(&printTableHolder, &SignalsSlotsSL::changed);
        const QList<QList<QString>> table{{"ROSE", "10.0"}, {"Total", "10.0"}};
        printTableHolder.set(table);
        // Feeding the holder its own value must keep the table intact and still broadcast.
        printTableHolder.set(printTableHolder.value);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(printTableHolder.value, table);
        QCOMPARE(spy.at(0).at(0).value<QList<QList<QString>>>(), table);
    }
};

BRELVIK_TEST_MAIN(TestHolder)
#include "tst_holder.moc"
