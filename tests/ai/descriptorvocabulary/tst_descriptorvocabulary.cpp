/*
 * Checks the fixed list of descriptor words and the function that maps typed words back to it.
 * canonicalDescriptors() matches input against the words as currently translated and returns the
 * English upper case form, or the input unchanged if nothing matches. The first tests run without
 * a translator; the last installs a German one and removes it again, as it affects the whole
 * application.
 */
#include "DescriptorVocabulary.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QSet>
#include <QTranslator>
#include <QtTest>

class TestDescriptorVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void tableIsSortedPlainUpperCase()
    {
        const QStringList words = descriptorWords();
        // Adding or removing a word means changing this number, and the two lines below if it
        // becomes the first or last.
        QCOMPARE(words.size(), 474);
        QCOMPARE(words.first(), QString("ABSOLUTE"));
        QCOMPARE(words.last(), QString("ZDRAVETZ"));
        const QRegularExpression plain("^[A-Z]+$");
        for (int i = 0; i < words.size(); ++i) {
            QVERIFY2(plain.match(words.at(i)).hasMatch(), qPrintable(words.at(i)));
            // Strictly ascending, so a repeated word fails here as well as a misplaced one.
            if (i > 0)
                QVERIFY2(words.at(i - 1) < words.at(i), qPrintable(words.at(i)));
        }
        QCOMPARE(QSet<QString>(words.begin(), words.end()).size(), words.size());
    }

    void untranslated_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("blanks around") << QStringList { " ROSE " } << QStringList { "ROSE" };
        QTest::newRow("lower case") << QStringList { "rose" } << QStringList { "ROSE" };
        QTest::newRow("unknown") << QStringList { "FOO" } << QStringList { "FOO" };
        // Trimming and upper case serve the lookup only. An unknown word comes back with its
        // blanks and its case.
        QTest::newRow("unknown as typed") << QStringList { " foo " } << QStringList { " foo " };
        QTest::newRow("no words") << QStringList() << QStringList();
        QTest::newRow("empty word") << QStringList { "" } << QStringList { "" };
        QTest::newRow("order kept")
            << QStringList { "vanilla", " x ", "Musk" } << QStringList { "VANILLA", " x ", "MUSK" };
    }
    void untranslated()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, expected);
        QCOMPARE(canonicalDescriptors(words), expected);
    }

    void translatedWordsReadBack()
    {
        QTranslator german;
        QVERIFY(german.load(QStringLiteral(BRELVIK_TEST_DESCRIPTOR_CATALOGUE)));
        QVERIFY(QCoreApplication::installTranslator(&german));

        QCOMPARE(canonicalDescriptors({ "vanille", "VANILLE", " Vanille" }),
                 QStringList({ "VANILLA", "VANILLA", "VANILLA" }));
        // The English word is no key any more once it is translated.
        QCOMPARE(canonicalDescriptors({ "vanilla" }), QStringList({ "vanilla" }));
        // Two words with one translation: the later one in the table wins.
        QCOMPARE(canonicalDescriptors({ "jasmin" }), QStringList({ "JASMINE" }));
        // Untranslated words keep their own form.
        QCOMPARE(canonicalDescriptors({ "rose" }), QStringList({ "ROSE" }));

        // After removal the English words are keys again at once, so the lookup must not keep
        // translations from an earlier call: "vanille" is now unknown and "jasmin" finds JASMIN.
        QVERIFY(QCoreApplication::removeTranslator(&german));
        QCOMPARE(canonicalDescriptors({ "vanilla", "vanille", "jasmin" }),
                 QStringList({ "VANILLA", "vanille", "JASMIN" }));
    }
};

BRELVIK_TEST_MAIN(TestDescriptorVocabulary)
#include "tst_descriptorvocabulary.moc"
