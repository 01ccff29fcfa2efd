#include "TestEnvironment.h"
#include "Utf8Text.h"

#include <QtTest>

class TestUtf8Text : public QObject
{
    Q_OBJECT

private slots:
    void prefixLength_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("length");
        QTest::newRow("fits") << QByteArray("Rose") << 6 << 4;
        QTest::newRow("exact") << QByteArray("Rose") << 4 << 4;
        QTest::newRow("plain cut") << QByteArray("Rose Absolute") << 4 << 4;
        // "Crème": the two bytes of 'è' (C3 A8) are never split.
        QTest::newRow("inside a two-byte character") << QByteArray("Cr\xC3\xA8me") << 3 << 2;
        QTest::newRow("after a two-byte character") << QByteArray("Cr\xC3\xA8me") << 4 << 4;
        // The euro sign E2 82 AC, cut after one and after two of its bytes.
        QTest::newRow("three-byte, one in") << QByteArray("5\xE2\x82\xAC") << 2 << 1;
        QTest::newRow("three-byte, two in") << QByteArray("5\xE2\x82\xAC") << 3 << 1;
        // A four-byte character (U+1F339) alone in the field.
        QTest::newRow("four-byte") << QByteArray("\xF0\x9F\x8C\xB9") << 3 << 0;
        QTest::newRow("zero width") << QByteArray("Rose") << 0 << 0;
        QTest::newRow("negative width") << QByteArray("Rose") << -1 << 0;
    }

    void prefixLength()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, width);
        QFETCH(int, length);
        QCOMPARE(utf8PrefixLength(bytes, width), length);
    }

    void left_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("characters");
        QTest::addColumn<QString>("left");
        QTest::newRow("plain") << "Bergamot" << 3 << "Ber";
        QTest::newRow("shorter text") << "Ro" << 3 << "Ro";
        QTest::newRow("accented") << QString::fromUtf8("Crème") << 3 << QString::fromUtf8("Crè");
        // U+1F339 is a surrogate pair: a cut between its halves drops it.
        QTest::newRow("pair cut") << QString::fromUtf8("A\xF0\x9F\x8C\xB9") << 2 << "A";
        QTest::newRow("pair whole") << QString::fromUtf8("A\xF0\x9F\x8C\xB9") << 3
                                    << QString::fromUtf8("A\xF0\x9F\x8C\xB9");
    }

    void left()
    {
        QFETCH(QString, text);
        QFETCH(int, characters);
        QFETCH(QString, left);
        QCOMPARE(utf8Left(text, characters), left);
    }
};

BRELVIK_TEST_MAIN(TestUtf8Text)
#include "tst_utf8text.moc"
