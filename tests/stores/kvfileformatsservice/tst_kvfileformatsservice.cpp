/*
 * Builds small perfume-format files byte by byte in a temporary folder and checks the list that
 * KVFileFormatsService makes of them: the formats of the database file first, then those of the
 * folder. The builders at the top set out the layouts the reader is expected to understand. init()
 * empties the folder before each test, but files written beside it stay, so a test that needs a
 * database writes its own.
 */
#include "KVFileFormatsService.h"
#include "RecordUtils.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

namespace {

QByteArray record(const QString &name, const QString &family, float a = 0.0f)
{
    // Blanks fill whatever is not set below, so the numeric fields are zeroed one by one: four
    // blanks read as a float would not give 0.
    QByteArray bytes(3398, ' ');
    char *d = bytes.data();
    writeLittleEndian<qint64>(1, d);
    memset(d + 8, 0, 10);
    writeFixedText(name, d + 18, 60);
    writeFixedText(family, d + 78, 50);
    writeFixedText("Unisex", d + 128, 10);
    writeFixedText("", d + 1958, 300);
    memset(d + 2258, 0, 4);
    // The first float comes back as profile()['A']. A value other than 0 there is what keeps a
    // record named "Perfume Name" in the list.
    for (int i = 0; i < 26; ++i)
        writeFloat32(i == 0 ? a : 0.0f, d + 2262 + 4 * i);
    return bytes;
}

QByteArray database(const QList<QByteArray> &records)
{
    // Two closing bytes make each slot 3398 + 2 = 3400 bytes long.
    QByteArray bytes;
    for (const QByteArray &r : records)
        bytes += r + QByteArray(2, '\0');
    return bytes;
}

QByteArray brv(const QString &title)
{
    QByteArray bytes(577, '\0');
    writeFixedText(title, bytes.data(), 30);
    writeFixedText("violet", bytes.data() + 61, 15);
    return bytes;
}

} // namespace

class TestKVFileFormatsService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;

    static QString write(const QString &path, const QByteArray &bytes)
    {
        writeBytes(path, bytes);
        return path;
    }

    static QStringList names(const QList<PerfumeFormat> &formats)
    {
        QStringList list;
        for (const PerfumeFormat &f : formats)
            list << f.name();
        return list;
    }

private slots:
    void init()
    {
        m_folder = m_dir.filePath("Formats");
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
    }

    void databaseFirstThenFolder()
    {
        const QString db = write(m_dir.filePath("FormatDB.DAT"),
                                 database({record("Perfume Name", "Family"),
                                           record("Iris Test", "Powdery", 3),
                                           record("Perfume Name", "Family", 1),
                                           record("Leather Test", "Chypre", 2)}));
        // The part before the slash, "Violet Test", is what the list must show as the name.
        write(m_folder + "/Violet.brv", brv("Violet Test/Floral"));
        write(m_folder + "/damaged.kvc", QByteArray(1000, 'x'));
        write(m_folder + "/ignored.txt", brv("Not Listed"));

        KVFileFormatsService service(m_folder, db);
        // Both paths are absolute, so another directory must not change where the files are looked
        // for.
        service.setDirectory("/somewhere/else");
        QTest::ignoreMessage(QtWarningMsg, "Couldn't read file: 'damaged.kvc'");
        // As the odour-design wizard asks for it: on the pool.
        const QList<PerfumeFormat> formats =
            QtConcurrent::run(&service, &KVFileFormatsService::formats).result();
        // The title record is skipped; a title-like record with a profile is not.
        QCOMPARE(names(formats),
                 QStringList({"Iris Test", "Perfume Name", "Leather Test", "Violet Test"}));
        QCOMPARE(formats.at(1).profile()['A'], 1.0);
        QCOMPARE(formats.at(3).notes(), QString("\nViolet.brv"));
        QCOMPARE(formats.at(3).description(), QString("violet\n"));
        QVERIFY(formats.at(0).notes().isEmpty());
    }

    void unrecognisedDatabaseStillEnds_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("size");
        QTest::newRow("exactly one slot") << "FormatDB.DAT" << 3400;
        QTest::newRow("a saved description") << "single.kvc" << 3398;
        QTest::newRow("another suffix") << "formats.bin" << 34000;
    }

    void unrecognisedDatabaseStillEnds()
    {
        QFETCH(QString, fileName);
        QFETCH(int, size);
        QByteArray bytes = record("Rose Test", "Floral", 5);
        // Pads the record by 2, 0 or 30602 bytes to reach the size of the row. In each case the
        // database must give nothing and the folder must still be read, here with an upper-case
        // suffix.
        bytes += QByteArray(size - bytes.size(), '\0');
        const QString db = write(m_dir.filePath(fileName), bytes);
        write(m_folder + "/Violet.BRV", brv("Violet Test"));
        KVFileFormatsService service(m_folder, db);
        QCOMPARE(names(service.formats()), QStringList({"Violet Test"}));
    }

    void nothingToList()
    {
        KVFileFormatsService service(m_dir.filePath("none"), m_dir.filePath("none.DAT"));
        QVERIFY(service.formats().isEmpty());

        // An empty database file is removed by the reader.
        const QString empty = write(m_dir.filePath("Empty.DAT"), QByteArray());
        // The same service gets new paths, which the next formats() call must follow.
        service.setFormatsFile(empty);
        service.setFormatsDir(m_folder);
        QVERIFY(service.formats().isEmpty());
        QVERIFY(!QFile::exists(empty));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in a .cpp file.
BRELVIK_TEST_MAIN(TestKVFileFormatsService)
#include "tst_kvfileformatsservice.moc"
