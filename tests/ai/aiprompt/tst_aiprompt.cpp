/*
 * Pins the text of the system prompt built from a brief, example fragrances and a vocabulary
 * appendix. One test compares a complete prompt with a stored golden file; the others check single
 * parts, such as the class list, the example layout, limits and cuts, so a failure points to its
 * cause. The appendix is made by godVocabularyAppendix from an INI file that writeIni puts in a
 * temporary directory, and buildSystemPrompt then inserts it. Wording, spaces and blank lines all
 * count, so a change to the prompt means changing the golden file and these strings together.
 */
#include "AIPrompt.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The last fixed text before the examples, or before the brief when there are none; tests join it
// to what must follow to prove that nothing stands between.
const QString closing = QStringLiteral(
    "Include EVERY field (always give a \"name\"). Keep each notes list to 3-6 items, never "
    "repeat a word, and output no text outside the JSON.\n\n");

// Arguments left out stay empty strings, which is how a test asks for an example without that
// line.
CorpusExample example(const QString &name, const QString &target = QString(),
                      const QString &brief = QString(), const QString &family = QString(),
                      const QString &sex = QString())
{
    CorpusExample e;
    e.name = name;
    e.target = target;
    e.brief = brief;
    e.family = family;
    e.sex = sex;
    return e;
}

// Numbers run from 1, like the "[1]" labels in the prompt, so label and name agree for each
// example.
QList<CorpusExample> numbered(int count)
{
    QList<CorpusExample> list;
    for (int i = 1; i <= count; ++i)
        list << example(QString("Example %1").arg(i), "A=1 ");
    return list;
}

} // namespace

class TestAIPrompt : public QObject
{
    Q_OBJECT

private slots:
    void golden();
    void fixedText();
    void emptyCorpus();
    void exampleLayout();
    void exampleLimit_data();
    void exampleLimit();
    void longBriefsAreCut_data();
    void longBriefsAreCut();
    void appendix_data();
    void appendix();
    void vocabulary_data();
    void vocabulary();

private:
    QString writeIni(const QByteArray &text);
    QTemporaryDir m_dir;
};

// Every call overwrites the same file, so the returned path must be read before the next call.
QString TestAIPrompt::writeIni(const QByteArray &text)
{
    const QString path = m_dir.filePath("godwizard.ini");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    return path;
}

void TestAIPrompt::golden()
{
    // Three examples (the second unnamed, the third without a target) and
    // an appendix of two definitions and one synonym.
    const QList<CorpusExample> corpus {
        example("Amber %1", "C=20 F=15 R=10 V=25 W=15 X=15 ", "amber\nvanilla\n  labdanum\n",
                "Floral Oriental", "Female"),
        example(QString(), "W=40 X=60 ", QString(), "Woody", "Unisex"),
        example("Salt Skin", QString(), "sea salt\n\tdriftwood", QString(), "Male"),
    };
    // ROSE comes before AMBER here although the appendix lists definitions by name, so the golden
    // text depends on that sorting too.
    const QString appendix = godVocabularyAppendix(writeIni(
        "[ROSE]\nR=60\nM=10\nA=30\n[AMBER]\nV=30\nQ=70\n[GODSynonyms]\ncitrus=lemon\n"));
    // The "%1" in the brief and in the first example's name must come out unchanged; chained
    // QString::arg calls could replace it.
    const QString prompt = buildSystemPrompt(
        "warm summer evening, lavender and salt-skin, masculine, modern %1", corpus, 12, appendix);

    QFile file(QStringLiteral(BRELVIK_GOLDEN_PROMPT));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString golden = QString::fromUtf8(file.readAll());
    if (prompt != golden) {
        // The first differing line, to see what changed.
        const QStringList got = prompt.split('\n');
        const QStringList want = golden.split('\n');
        // Runs to the longer of the two texts, and value() gives an empty string past the end of
        // the shorter one. The line number is part of both strings, so the failure shows where
        // they part.
        for (int i = 0; i < std::max(got.size(), want.size()); ++i)
            QCOMPARE(QString("%1: %2").arg(i + 1).arg(got.value(i)),
                     QString("%1: %2").arg(i + 1).arg(want.value(i)));
    }
    // Still needed after the loop: "a" and "a\n" differ, but the missing last line reads as empty,
    // so line by line they look equal.
    QCOMPARE(prompt, golden);
}

void TestAIPrompt::fixedText()
{
    const QString prompt = buildSystemPrompt("A brief", {}, 12, QString());
    QVERIFY(prompt.startsWith("You are a perfumery assistant trained in the Odoset method.\n\n"
                              "The Odosets system classifies every fragrance material into 26 "
                              "odour classes:\n\n  A = aliFATic\n  B = "));
    const QStringList lines = prompt.split('\n');
    // Found for certain, because the check above has already matched this line; the offsets below
    // rest on it.
    const int first = lines.indexOf("  A = aliFATic");
    // Class letters must run from A to Z without a gap: i = 0 expects "  A = " and i = 25 expects
    // "  Z = ".
    for (int i = 0; i < 26; ++i)
        QVERIFY2(lines.at(first + i).startsWith(QString("  %1 = ").arg(QChar('A' + i))),
                 qPrintable(lines.at(first + i)));
    QCOMPARE(lines.at(first + 26), QString());
    QVERIFY(lines.at(first + 27).startsWith("Materials and finished perfumes are described by"));
    QCOMPARE(lines.at(first + 28), QString());
    QCOMPARE(lines.at(first + 29), QString("Given a natural-language brief, output a JSON object with:"));
    QCOMPARE(lines.at(first + 30),
             QString("  target              26 A-Z values in 'A=10 D=70 ...' form, summing to ~100"));
    // Read as UTF-8 because of the dash in the text.
    QVERIFY(prompt.contains(QString::fromUtf8("(values are an example — yours must fit the brief):\n{\n"
                                              "  \"target\": \"C=20 F=15 R=10 V=25 W=15 X=15\",\n")));
    QVERIFY(prompt.endsWith("Brief: A brief\n\nRespond with a JSON object matching the schema. No prose."));
}

// A limit of 0 means every example, but with an empty corpus the heading must vanish too, and the
// brief follows the closing text directly.
void TestAIPrompt::emptyCorpus()
{
    const QString prompt = buildSystemPrompt("warm %1 evening", {}, 0, QString());
    QVERIFY(!prompt.contains("Few-shot examples"));
    QVERIFY(prompt.contains(closing + "Brief: warm %1 evening\n\n"));
}

// Each empty field drops its whole line, and an empty name becomes "(unnamed)". A brief of several
// lines is joined into one: "amber\n  vanilla\n\nmusk\n" gives "amber vanilla musk", with the
// blank line lost. The target is not trimmed, so its trailing space stays before the line end.
void TestAIPrompt::exampleLayout()
{
    const QList<CorpusExample> corpus {
        example("Amber %1", "C=20 F=15 ", "amber\n  vanilla\n\nmusk\n", "Oriental", "Female"),
        example("Only Target", "A=10 "),
        example(QString(), QString(), "rose"),
    };
    const QString prompt = buildSystemPrompt("%2 brief", corpus, 12, QString());
    QVERIFY(prompt.contains(closing
                            + "Few-shot examples (example fragrances from the brelvik corpus):\n\n"
                              "[1] Amber %1\n"
                              "    Family: Oriental\n"
                              "    Sex:    Female\n"
                              "    Brief:  amber vanilla musk\n"
                              "    Target: C=20 F=15 \n"
                              "\n"
                              "[2] Only Target\n"
                              "    Target: A=10 \n"
                              "\n"
                              "[3] (unnamed)\n"
                              "    Brief:  rose\n"
                              "\n"
                              "Brief: %2 brief\n\n"
                              "Respond with a JSON object matching the schema. No prose."));
}

// Zero and below switch the limit off, so all 61 examples appear; a limit above 61 gives the same
// result.
void TestAIPrompt::exampleLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("shown");
    QTest::newRow("zero: every example") << 0 << 61;
    QTest::newRow("minus one: every example") << -1 << 61;
    QTest::newRow("negative: every example") << -3 << 61;
    QTest::newRow("twelve") << 12 << 12;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("more than there are") << 100 << 61;
}

void TestAIPrompt::exampleLimit()
{
    QFETCH(int, limit);
    QFETCH(int, shown);
    const QString prompt = buildSystemPrompt("b", numbered(61), limit, QString());
    // The line end after the number matters: without it "Example 1" would also match "Example 12".
    QVERIFY(prompt.contains(QString("[%1] Example %1\n").arg(shown)));
    // Label shown + 1 must be absent: [13] for a limit of 12, [62] when all are shown.
    QVERIFY(!prompt.contains(QString("[%1] ").arg(shown + 1)));
    QCOMPARE(prompt.count("    Target: A=1 \n"), shown);
}

void TestAIPrompt::longBriefsAreCut_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("line");
    QTest::newRow("300 characters") << 300 << QString(240, 'x') + "...";
    QTest::newRow("exactly 240") << 240 << QString(240, 'x');
}

void TestAIPrompt::longBriefsAreCut()
{
    QFETCH(int, length);
    QFETCH(QString, line);
    // White space around the brief does not count.
    const QString brief = "\n  " + QString(length, 'x') + "  \n";
    const QString prompt = buildSystemPrompt("b", { example("Long", QString(), brief) }, 0, QString());
    // The blank line and the brief directly after prove that nothing of the cut part remains.
    QVERIFY(prompt.contains("    Brief:  " + line + "\n\nBrief: b"));
}

// Both rows expect the same insertion: a final line end is added only where it is missing, so
// there is one blank line after the appendix in either case.
void TestAIPrompt::appendix_data()
{
    QTest::addColumn<QString>("appendix");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("without a final line end") << "Vocabulary" << "Vocabulary\n\n";
    QTest::newRow("with one") << "Vocabulary\n" << "Vocabulary\n\n";
}

void TestAIPrompt::appendix()
{
    QFETCH(QString, appendix);
    QFETCH(QString, inserted);
    const QString prompt = buildSystemPrompt("b", {}, 0, appendix);
    QVERIFY(prompt.contains("20% herb.\n\n" + inserted + "Given a natural-language brief"));
    // Without an appendix the two neighbouring paragraphs meet with a single blank line, leaving
    // no gap where it would have been.
    QVERIFY(buildSystemPrompt("b", {}, 0, QString())
                .contains("20% herb.\n\nGiven a natural-language brief"));
}

void TestAIPrompt::vocabulary_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("appendix");

    const QString header = QString::fromUtf8(
        "Descriptor vocabulary — the brelvik's godwizard rules. Each descriptor word maps to "
        "Odoset class weights summing to ~100; use these to translate words in the brief into "
        "Odoset classes:\n");
    // One file for many rules: GODVariables is no descriptor and is left out, BLANK has no usable
    // weight and disappears, and so does the synonym without a value. Sections and their letters
    // are sorted, hence AMBER before ROSE and A, M, R. The value " 30 " is trimmed, and "x" and
    // the synonyms turn to upper case.
    QTest::newRow("definitions and synonyms")
        << QByteArray("[GODVariables]\nNoteBias=1.5\n"
                      "[ROSE]\nR=60\nA= 30 \nM=10\n"
                      "[BLANK]\nA=\nB=  \n"
                      "[AMBER]\nx=70\nV=30\n"
                      "[GODSynonyms]\ncitrus=lemon\nwood=woody\nempty=\n")
        << header + "  AMBER: V=30 X=70\n  ROSE: A=30 M=10 R=60\n"
           "Synonyms (treat the left word as the right): CITRUS=LEMON, WOOD=WOODY\n";
    // The header belongs to the definitions and is not written without one.
    QTest::newRow("synonyms only")
        << QByteArray("[GODSynonyms]\nwood=woody\n")
        << "Synonyms (treat the left word as the right): WOOD=WOODY\n";
    QTest::newRow("definitions only")
        << QByteArray("[MUSK]\nW=100\n[GODSynonyms]\n") << header + "  MUSK: W=100\n";
    // Nothing to tell gives an empty string, not a lone header, so the prompt then has no
    // vocabulary part.
    QTest::newRow("only engine settings and no synonyms")
        << QByteArray("[GODVariables]\nNoteBias=1.5\n[GODSynonyms]\n") << QString();
}

void TestAIPrompt::vocabulary()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, appendix);
    QCOMPARE(godVocabularyAppendix(writeIni(ini)), appendix);
}

BRELVIK_TEST_MAIN(TestAIPrompt)
#include "tst_aiprompt.moc"
