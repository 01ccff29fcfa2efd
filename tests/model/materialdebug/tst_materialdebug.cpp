/*
 * Pins the exact text that a RawMaterial and a MaterialPair write to a QDebug stream. The data
 * rows give a mode and a material or an amount; written() streams the item and a bar into a string
 * in that mode, and the slot compares the result with the expected text. The last test goes
 * through qDebug() instead, where the text arrives as a message.
 */
#include "MaterialDebug.h"
#include "MaterialPair.h"
#include "RawMaterial.h"
#include "TestEnvironment.h"

#include <QtTest>

namespace {

enum Mode { Default, NoQuote, NoSpace };

RawMaterial roseOil()
{
    RawMaterial m;
    m.Name = QStringLiteral("Rose Oil");
    m.Id = 12;
    m.Position = 3;
    m.StockRef6 = QStringLiteral("R1234*");
    m.guid = 977u;
    return m;
}

template<typename T> QString written(const T &item, Mode mode)
{
    // The stream holds a pointer to this string. The inner block ends the stream before the string
    // is returned, so nothing is left to be written.
    QString text;
    {
        QDebug dbg(&text);
        if (mode == NoQuote)
            dbg.noquote();
        else if (mode == NoSpace)
            dbg.nospace();
        dbg << item << "|";
    }
    return text;
}

} // namespace

class TestMaterialDebug : public QObject
{
    Q_OBJECT

private slots:
    void material_data()
    {
        QTest::addColumn<RawMaterial>("material");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");

        // The trailing "|" shows that the stream goes on after the material.
        QTest::newRow("default")
            << roseOil() << int(Default)
            << "\"Rose Oil\" ( id: 12 pos: 3 stockref: \"R1234*\" guid: 977 ) | ";
        QTest::newRow("no quotes") << roseOil() << int(NoQuote)
                                   << "Rose Oil ( id: 12 pos: 3 stockref: R1234* guid: 977 ) | ";
        QTest::newRow("no spaces")
            << roseOil() << int(NoSpace) << "\"Rose Oil\"( id:12pos:3stockref:\"R1234*\"guid:977)|";

        // Id, Position and StockRef6 keep their defaults, so the row also pins -1, -1 and empty
        // quotes. The guid is the largest 32-bit unsigned value and would print as -1 if it were
        // written as a signed number.
        RawMaterial quoted;
        quoted.Name = QStringLiteral("Say \"Iris\"");
        quoted.guid = 4294967295u;
        QTest::newRow("escaped name, largest identity")
            << quoted << int(Default)
            << "\"Say \\\"Iris\\\"\" ( id: -1 pos: -1 stockref: \"\" guid: 4294967295 ) | ";
        QTest::newRow("empty record")
            << RawMaterial() << int(Default) << "\"\" ( id: -1 pos: -1 stockref: \"\" guid: 0 ) | ";
    }

    void material()
    {
        QFETCH(RawMaterial, material);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QCOMPARE(written(material, Mode(mode)), expected);
    }

    void formulaLine_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");

        const QString rose = "\"Rose Oil\" ( id: 12 pos: 3 stockref: \"R1234*\" guid: 977 )";
        QTest::newRow("12.5") << 12.5 << int(Default) << rose + "  -   12.5 | ";
        // QDebug writes a double with six significant digits, so a third ends at 0.333333, while
        // 100.0 loses its decimals.
        QTest::newRow("six digits") << 1.0 / 3.0 << int(Default) << rose + "  -   0.333333 | ";
        QTest::newRow("whole") << 100.0 << int(Default) << rose + "  -   100 | ";
        QTest::newRow("no spaces")
            << 2.25 << int(NoSpace)
            << "\"Rose Oil\"( id:12pos:3stockref:\"R1234*\"guid:977) -  2.25|";
    }

    void formulaLine()
    {
        QFETCH(double, amount);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QCOMPARE(written(MaterialPair(roseOil(), amount), Mode(mode)), expected);
    }

    void messageLogDropsTheLastBlank()
    {
        // The expected message has to be announced before it is sent. qDebug() drops the blank
        // after the closing bracket, which a stream into a string keeps.
        QTest::ignoreMessage(QtDebugMsg,
                             "\"Rose Oil\" ( id: 12 pos: 3 stockref: \"R1234*\" guid: 977 )");
        qDebug() << roseOil();
    }
};

BRELVIK_TEST_MAIN(TestMaterialDebug)
#include "tst_materialdebug.moc"
