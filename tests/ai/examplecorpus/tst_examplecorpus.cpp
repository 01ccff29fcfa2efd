/*
 * Checks how example descriptions are gathered for a prompt: the built-in ones, the single files
 * in a user's folder, and the records of a FormatDB.DAT database. The tests make their input
 * through PerfumeFormat or as raw bytes, write it to a Formats folder that init() empties each
 * time, and compare what the corpus functions return. The built-in list then serves as the
 * baseline to which user examples are added. One test counts how often that list is built in the
 * process, so it has to run before any other use of it.
 */
#include "CorpusExample.h"
#include "PerfumeFormat.h"
#include "RecordUtils.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

PerfumeFormat format(const QString &name, const QString &family, const QString &descriptors,
                     const QString &profile, int gender = Gender::Female)
{
    PerfumeFormat f;
    f.setName(name);
    f.setFamily(family);
    f.setDescription(descriptors);
    f.setProfile(Odosets::fromString(profile, false));
    f.setGender(Gender(gender));
    return f;
}

// One odour description file of the single kind: title, 20 descriptors, profile.
QByteArray brvBytes(const QString &title, const QStringList &words, const Odosets &profile)
{
    // Fields not written below stay zero bytes: with two words, the other 18 descriptor slots hold
    // nothing.
    QByteArray bytes(PerfumeFormat::BrvSize, '\0');
    writeFixedText(title, bytes.data(), 30);
    // The slots are 15 bytes each from offset 61, so twenty of them end at 61 + 300 = 361. Words
    // past the twentieth are dropped.
    for (int i = 0; i < words.size() && i < 20; ++i)
        writeFixedText(words.at(i), bytes.data() + 61 + 15 * i, 15);
    // Each value is an 8-byte little-endian integer scaled by 10000, so 12.5 is stored as 125000.
    // The 26 values end at 369 + 208 = 577.
    for (int i = 0; i < 26; ++i)
        writeLittleEndian<qint64>(qint64(profile[i] * 10000), bytes.data() + 369 + 8 * i);
    return bytes;
}

void write(const QString &path, const QByteArray &bytes)
{
    // A failed open marks the running test as failed, but QVERIFY returns from this helper only,
    // so the calling test goes on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The record bytes of a saved description.
QByteArray recordOf(const PerfumeFormat &f, const QString &scratch)
{
    // The record is saved and read back, so the tests work on the bytes the real writer makes.
    // Callers pass the temporary directory itself, not its Formats folder, so this file cannot
    // turn up as a user example.
    const QString path = scratch + "/record.kvc";
    if (!PerfumeFormat::save(path, f))
        return QByteArray();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(path);
    return bytes;
}

QStringList names(const QList<CorpusExample> &examples)
{
    QStringList list;
    for (const CorpusExample &example : examples)
        list << example.name;
    return list;
}

// Every field of every example, for comparing whole corpora.
QStringList fields(const QList<CorpusExample> &examples)
{
    // Each example adds five entries in a fixed order, so a difference reported at index 13 is the
    // brief of the third example.
    QStringList list;
    for (const CorpusExample &e : examples)
        list << e.name << e.family << e.sex << e.brief << e.target;
    return list;
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls init() before each test and
// data row.
class TestExampleCorpus : public QObject
{
    Q_OBJECT

private slots:
    // Must stay the first test: it makes the process's first corpus call.
    void firstCallsAtOnceBuildOnce();
    void builtinExamples();
    void init();
    void fromFormat();
    void fromUnreadableFile();
    void userFolder();
    void userExamplesJoinOnlyWhenAllowed_data();
    void userExamplesJoinOnlyWhenAllowed();
    void missingFolder();
    void formatsDatabase();
    void databaseCutShort();
    void databaseOfAnotherKind();

private:
    // cut takes that many bytes off the end, for a database that stops in the middle of a record.
    QString databaseBytesPath(const QList<PerfumeFormat> &records, int cut = 0);

    QTemporaryDir m_dir;
    QString m_folder;
};

void TestExampleCorpus::init()
{
    m_folder = m_dir.filePath("Formats");
    QDir(m_folder).removeRecursively();
    QVERIFY(QDir().mkpath(m_folder));
}

QString TestExampleCorpus::databaseBytesPath(const QList<PerfumeFormat> &records, int cut)
{
    // Two zero bytes separate the records and none follow the last. That gives the size
    // builtinExamples checks for the built-in database: 55 slots of 3400 bytes less 2.
    QByteArray bytes;
    for (const PerfumeFormat &f : records)
        bytes += recordOf(f, m_dir.path()) + QByteArray(2, '\0');
    bytes.chop(2);
    // Done after the last separator is gone, so cut counts bytes of the last record itself.
    bytes.chop(cut);
    const QString path = m_folder + "/FormatDB.DAT";
    write(path, bytes);
    return path;
}

void TestExampleCorpus::firstCallsAtOnceBuildOnce()
{
    // The count belongs to the process and nothing here resets it, so any earlier corpus call
    // would make this fail.
    QCOMPARE(builtinExampleCorpusBuilds(), 0);
    std::atomic<int> waiting { 2 };
    QList<CorpusExample> lists[2];
    QThread *threads[2];
    for (int i = 0; i < 2; ++i) {
        // i is copied because the loop changes it while the thread runs; waiting and lists are
        // shared by reference.
        threads[i] = QThread::create([&waiting, &lists, i] {
            // Both threads start their first call together.
            --waiting;
            // Each thread takes one off the 2, so the count reaches 0 only when both are running.
            while (waiting > 0)
                QThread::yieldCurrentThread();
            // Each thread writes its own element, so the array needs no lock.
            lists[i] = loadExampleCorpus(false, false, QString());
        });
        threads[i]->start();
    }
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(30000));
        // QThread::create leaves the thread object to its caller, and it may be deleted only once
        // the thread has finished.
        delete thread;
    }
    QCOMPARE(builtinExampleCorpusBuilds(), 1);
    QVERIFY(!lists[0].isEmpty());
    QCOMPARE(fields(lists[0]), fields(lists[1]));
    builtinExampleCorpus();
    QCOMPARE(builtinExampleCorpusBuilds(), 1);
}

void TestExampleCorpus::builtinExamples()
{
    const QList<CorpusExample> builtin = builtinExampleCorpus();
    // Six single descriptions, the saved one, then the database without its
    // title record: more than a prompt's twelve.
    QCOMPARE(builtin.size(), 61);
    QVERIFY(!names(builtin).contains("Perfume Name"));
    QVERIFY(!names(builtin).contains("Untitled"));
    for (const CorpusExample &e : builtin) {
        QVERIFY2(!e.name.isEmpty() && !e.family.isEmpty() && !e.brief.isEmpty(), qPrintable(e.name));
        QVERIFY2(!e.target.isEmpty(), qPrintable(e.name));
        QVERIFY2(QStringList({ "Male", "Female", "Unisex" }).contains(e.sex), qPrintable(e.name));
        double total = 0;
        const Odosets profile = Odosets::fromString(e.target, false);
        for (int i = 0; i < Odosets::count(); ++i)
            total += profile[i];
        // QCOMPARE allows for rounding in doubles. For the first example the sum is 10 + 25 + 15 +
        // 20 + 15 + 15.
        QCOMPARE(total, 100.0);
    }
    // The order matters because a limited prompt takes examples from the front. Index 7, Corvane,
    // is the first database record, hence the mid(7) further down.
    QCOMPARE(names(builtin.mid(0, 8)),
             QStringList({ "Tidewrack", "Quillon Fig", "Ashgrove", "Pellucid", "Orrisfell",
                           "Kelp Lantern", "Velthe Nocturne", "Corvane" }));
    const CorpusExample &first = builtin.at(0);
    QCOMPARE(first.family, QString("Aromatic"));
    QCOMPARE(first.sex, QString("Unisex"));
    QCOMPARE(first.brief, QString("lavender\nsea salt\nrosemary\nambergris\ndriftwood\nvetiver\n"));
    QCOMPARE(first.target, QString("C=10 H=25 L=15 W=20 X=15 Y=15 "));
    QCOMPARE(builtin.at(6).sex, QString("Female"));
    QCOMPARE(builtin.at(7).sex, QString("Male"));
    QCOMPARE(builtin.last().name, QString("Sennet Myrrh"));

    // The database: a title record and 54 descriptions in 3400-byte slots,
    // the last one 3398 bytes.
    const QString database = ":/ai/examples/FormatDB.DAT";
    QCOMPARE(QFileInfo(database).size(), qint64(55 * 3400 - 2));
    // Record 1 is the title record, which is why 55 slots give 54 examples.
    QCOMPARE(PerfumeFormat(database, 1).name(), QString("Perfume Name"));
    QList<CorpusExample> records;
    appendFormatDatabaseExamples(database, records);
    QCOMPARE(records.size(), 54);
    QCOMPARE(fields(records), fields(builtin.mid(7)));
    // The single files, 6 and 1, and the 54 records add up to the 61 above.
    QDir folder(":/ai/examples/");
    QCOMPARE(folder.entryList({ "*.BRV" }, QDir::Files).size(), 6);
    QCOMPARE(folder.entryList({ "*.KVC" }, QDir::Files).size(), 1);
}

void TestExampleCorpus::fromFormat()
{
    const CorpusExample example = CorpusExample::fromFormat(
        format("Amber Veil", "Floral Oriental", "amber\nvanilla\n", "C=20 F=15", Gender::Male));
    QCOMPARE(example.brief, QString("amber\nvanilla\n"));
    // The profile went in without a final blank; the text form puts one after each pair, the last
    // included.
    QCOMPARE(example.target, QString("C=20 F=15 "));
    QCOMPARE(example.sex, QString("Male"));
    QCOMPARE(example.family, QString("Floral Oriental"));
    QCOMPARE(example.name, QString("Amber Veil"));
}

void TestExampleCorpus::fromUnreadableFile()
{
    // One file is too short for a record and the other path does not exist. Both give an example
    // with all five fields empty.
    write(m_folder + "/short.kvc", QByteArray(100, 'x'));
    for (const QString &path : { m_folder + "/short.kvc", m_folder + "/missing.brv" }) {
        const CorpusExample example = CorpusExample::fromFile(path);
        QVERIFY(example.brief.isEmpty() && example.target.isEmpty() && example.sex.isEmpty()
                && example.family.isEmpty() && example.name.isEmpty());
    }
}

void TestExampleCorpus::userFolder()
{
    QVERIFY(PerfumeFormat::save(m_folder + "/a.kvc", format("Lower", "Citrus", "", "A=30")));
    // The title is split at the slash: name "Upper", family "Woody".
    write(m_folder + "/B.BRV", brvBytes("Upper/Woody", { "cedar", "vetiver" }, Odosets()));
    // The content is a full description, so only the extension can keep this file out.
    write(m_folder + "/notes.txt", brvBytes("Text/None", { "rose" }, Odosets()));
    // A name alone does not make an example.
    write(m_folder + "/c.brv", brvBytes("Only A Name/Floral", {}, Odosets()));
    QVERIFY(QDir(m_folder).mkdir("sub.kvc"));
    // The bytes are a complete record, so only the leading dot of the name can keep it out.
    write(m_folder + "/.hidden.kvc", recordOf(format("Hidden", "x", "rose\n", "R=10"), m_dir.path()));

    const QList<CorpusExample> examples = userExampleCorpus(m_folder);
    QCOMPARE(names(examples), QStringList({ "Upper", "Lower" }));
    QCOMPARE(examples.at(0).brief, QString("cedar\nvetiver\n"));
    QCOMPARE(examples.at(0).family, QString("Woody"));
    QCOMPARE(examples.at(1).target, QString("A=30 "));
    QCOMPARE(examples.at(1).sex, QString("Female"));
}

void TestExampleCorpus::userExamplesJoinOnlyWhenAllowed_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("include");
    QTest::addColumn<bool>("joined");
    // Either flag is enough to let the user's files in; this is the one combination that keeps
    // them out.
    QTest::newRow("cloud, not allowed") << false << false << false;
    QTest::newRow("local endpoint") << true << false << true;
    QTest::newRow("allowed by the user") << false << true << true;
    QTest::newRow("both") << true << true << true;
}

void TestExampleCorpus::userExamplesJoinOnlyWhenAllowed()
{
    QFETCH(bool, local);
    QFETCH(bool, include);
    QFETCH(bool, joined);

    QVERIFY(PerfumeFormat::save(m_folder + "/mine.kvc", format("Mine", "Chypre", "moss\n", "M=40")));
    const QList<CorpusExample> builtin = builtinExampleCorpus();
    const QList<CorpusExample> corpus = loadExampleCorpus(local, include, m_folder);
    QCOMPARE(corpus.size(), builtin.size() + (joined ? 1 : 0));
    // User examples go after the built-in ones, whose order stays the same.
    QCOMPARE(names(corpus.mid(0, builtin.size())), names(builtin));
    if (joined)
        QCOMPARE(corpus.last().name, QString("Mine"));
}

void TestExampleCorpus::missingFolder()
{
    QCOMPARE(userExampleCorpus(m_dir.filePath("no-such-folder")).size(), 0);
    // QDir takes an empty path for the current directory, so this checks that files lying there do
    // not become examples.
    QCOMPARE(userExampleCorpus(QString()).size(), 0);
    QCOMPARE(names(loadExampleCorpus(true, true, m_dir.filePath("no-such-folder"))),
             names(builtinExampleCorpus()));
}

void TestExampleCorpus::formatsDatabase()
{
    // "Leather Test" stays with only a name and a family, whereas a single file holding no more
    // than that is left out, as userFolder checks.
    databaseBytesPath({ format("Perfume Name", "Family", "", ""),
                        format("Iris Test", "Powdery", "iris\n", "P=50"),
                        format("Perfume Name", "Family", "", "A=1"),
                        format("", "", "", ""),
                        format("Leather Test", "Chypre", "", "") });
    QVERIFY(PerfumeFormat::save(m_folder + "/z.kvc", format("Single", "Floral", "rose\n", "R=20")));

    // The files come first, then the database without its title record and
    // the empty one; a title-like record with a profile stays.
    QCOMPARE(names(userExampleCorpus(m_folder)),
             QStringList({ "Single", "Iris Test", "Perfume Name", "Leather Test" }));

    // The list starts with one blank example to show that records are appended: 1 + 3 = 4, with
    // "Iris Test" at index 1.
    QList<CorpusExample> list { CorpusExample() };
    appendFormatDatabaseExamples(m_folder + "/FormatDB.DAT", list);
    QCOMPARE(list.size(), 4);
    QCOMPARE(list.at(1).target, QString("P=50 "));
}

void TestExampleCorpus::databaseCutShort()
{
    const QString path = databaseBytesPath({ format("One", "a", "x\n", "A=1"),
                                             format("Two", "b", "y\n", "B=2"),
                                             format("Three", "c", "z\n", "C=3") },
                                           1000);
    // The lost 1000 bytes all belong to "Three", so it is dropped while the whole records before
    // it are still read.
    QList<CorpusExample> list;
    appendFormatDatabaseExamples(path, list);
    QCOMPARE(names(list), QStringList({ "One", "Two" }));

    list.clear();
    appendFormatDatabaseExamples(m_folder + "/missing.DAT", list);
    QVERIFY(list.isEmpty());
}

void TestExampleCorpus::databaseOfAnotherKind()
{
    // A file the reader does not take for a database gives nothing (and the
    // walk ends).
    const QString path = m_folder + "/FormatDB.DAT";
    // One saved record is a valid description, but under the database's name it must not pass for
    // a database of one.
    write(path, recordOf(format("Alone", "a", "x\n", "A=1"), m_dir.path()));
    QList<CorpusExample> list;
    appendFormatDatabaseExamples(path, list);
    QVERIFY(list.isEmpty());
}

BRELVIK_TEST_MAIN(TestExampleCorpus)
#include "tst_examplecorpus.moc"
