/*
 * Checks FormulaValues, a map from 64-bit unsigned keys to doubles, as a container and in its
 * stream format. The format is a 32-bit count followed by pairs of a 64-bit key and a double, 16
 * bytes a pair. Maps are written to a byte array, read back and compared, both directly and inside
 * a QVariant. Damaged input has to leave an empty map and a stream status other than Ok, so a
 * caller doesn't end up with half a map.
 */
#include <QDataStream>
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
        // Mere indexing inserts the key with 0.0, whereas value() above left the map empty. Code
        // that only wants to look must therefore use value(), or count() and the streamed bytes
        // grow.
        values[7];
        QCOMPARE(values.count(), 1);
        QCOMPARE(values.value(7), 0.0);
        values[7] += 2.5;
        QCOMPARE(values.value(7), 2.5);
    }

    void aMaterialIndexesByItsGuidWidened()
    {
        RawMaterial material;
        // Above 2147483647, the largest signed 32-bit number. Widened through a signed type it
        // would become 18446744072414584320 instead of 3000000000.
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

    void streamsCountThenPairsInReverseIterationOrder()
    {
        FormulaValues values;
        values[3000000000ull] = 12.5;
        values[17] = 0.25;
        values[1] = 100.0;
        // Needs more than 32 bits, so a key cut to 32 bits on the way would not compare equal.
        values[0x1234567890ull] = -3.0;

        QByteArray expected;
        {
            QDataStream out(&expected, QIODevice::WriteOnly);
            out << qint32(4);
            // Iteration order of a hash isn't fixed, so the expected bytes are derived from this
            // very map and not written out by hand. Prepending turns the order round.
            QList<FormulaValues::Key> order;
            for (auto it = values.begin(); it != values.end(); ++it)
                order.prepend(it.key());
            for (FormulaValues::Key key : order)
                out << qint64(key) << values.value(key);
        }
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_6);
            out << values;
        }
        QCOMPARE(bytes, expected);
        // Four bytes of count and four pairs of 16 bytes make 68.
        QCOMPARE(bytes.size(), 4 + 4 * 16);

        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_5_6);
        FormulaValues back;
        // Reading must replace the old contents: a leftover key 99 would make back differ from
        // values.
        back[99] = 1.0;
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(back, values);
    }

    void readsPairsInAnyOrder()
    {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << qint32(2) << qint64(5) << 1.5 << qint64(4000000000ll) << 2.5;
        }
        QDataStream in(bytes);
        FormulaValues values;
        in >> values;
        QCOMPARE(values.count(), 2);
        QCOMPARE(values.value(5), 1.5);
        QCOMPARE(values.value(4000000000ull), 2.5);
    }

    void aTruncatedMapReadsAsEmpty()
    {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // The count promises 2147483647 pairs, but the data ends after one pair and a lone
            // key. Reserving room for the count up front would ask for about 34 GB, and the
            // complete pair 5, 1.5 must not survive either.
            out << qint32(0x7fffffff) << qint64(5) << 1.5 << qint64(6);
        }
        QDataStream in(bytes);
        FormulaValues values;
        in >> values;
        QVERIFY(in.status() != QDataStream::Ok);
        QVERIFY(values.isEmpty());
    }

    // Maps of the size a history holds, in either byte order, whole or cut
    // anywhere: whole ones read back pair for pair, cut ones as empty.
    void largeMapsReadBackOrAsEmpty_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("cut"); // bytes taken from the end
        QTest::addColumn<bool>("bigEndian");
        for (const bool big : { true, false }) {
            const char *order = big ? "big-endian" : "little-endian";
            // The sizes sit just below, at and just above 256, to catch a pair lost or repeated at
            // such a boundary.
            for (const int count : { 255, 256, 257, 1000 })
                QTest::newRow(qPrintable(QStringLiteral("%1 pairs, %2").arg(count).arg(order)))
                    << count << 0 << big;
            // A map of 1000 pairs takes 16004 bytes; without the last 4000, exactly 750 whole
            // pairs remain, so the cut falls between pairs and not inside one.
            QTest::newRow(qPrintable(QStringLiteral("cut in a later block, %1").arg(order))) << 1000 << 4000 << big;
            QTest::newRow(qPrintable(QStringLiteral("cut in the last pair, %1").arg(order))) << 1000 << 3 << big;
        }
    }
    void largeMapsReadBackOrAsEmpty()
    {
        QFETCH(int, count);
        QFETCH(int, cut);
        QFETCH(bool, bigEndian);
        FormulaValues values;
        for (int i = 0; i < count; ++i)
            values[FormulaValues::Key(0xFFFFFFF0u) - FormulaValues::Key(i)] = i * 0.125 - 7;
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setByteOrder(bigEndian ? QDataStream::BigEndian : QDataStream::LittleEndian);
            // The number 77 after the map shows later whether the reader took exactly the map's
            // bytes.
            out << values << qint32(77);
        }
        // A cut also has to remove the four bytes of the trailing 77, otherwise they would fill
        // part of the gap. With cut 0 nothing is chopped.
        bytes.chop(cut ? cut + 4 : 0);
        QDataStream in(bytes);
        in.setByteOrder(bigEndian ? QDataStream::BigEndian : QDataStream::LittleEndian);
        FormulaValues back;
        in >> back;
        if (cut) {
            QVERIFY(in.status() != QDataStream::Ok);
            QVERIFY(back.isEmpty());
            return;
        }
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(back.hash(), values.hash());
        qint32 after = 0;
        in >> after;
        QCOMPARE(after, 77); // the stream stands right after the map
    }

    void travelsAsANamedVariant_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::newRow("the map") << "FormulaValues";
        QTest::newRow("the plain hash") << "QHash<unsigned long long, double>";
    }
    void travelsAsANamedVariant()
    {
        QFETCH(QString, typeName);
        // Has to come before the variants are streamed: QVariant stores a custom type by name, and
        // both the type and its stream operators must be known to Qt's meta-type system.
        FormulaValues::registerMetaTypes();
        FormulaValues values;
        values[3000000000ull] = 12.5;
        const QVariant variant = typeName == QLatin1String("FormulaValues")
                                     ? QVariant::fromValue(values)
                                     : QVariant::fromValue(values.hash());
        QVERIFY(QMetaType::type(typeName.toLatin1()) != QMetaType::UnknownType);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_6);
            out << variant;
            QCOMPARE(out.status(), QDataStream::Ok);
        }
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_5_6);
        QVariant back;
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(back.userType(), variant.userType());
        QCOMPARE(QString::fromLatin1(back.typeName()), QString::fromLatin1(QMetaType::typeName(variant.userType())));
        if (typeName == QLatin1String("FormulaValues"))
            QCOMPARE(back.value<FormulaValues>(), values);
        else
            QCOMPARE((back.value<QHash<FormulaValues::Key, double>>()), values.hash());
    }
};

QTEST_GUILESS_MAIN(TestFormulaValues)
#include "tst_formulavalues.moc"
