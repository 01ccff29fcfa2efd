/*
 * Tests ZipArchive by writing archives to temporary folders, reading them back, and checking that
 * a refused or failed operation leaves the caller's data and the disk as they were. Well-formed
 * archives come from ZipArchive::write, those with awkward entry names from QZipWriter. Archives
 * that lie about their size are either patched byte by byte after writing or built from scratch by
 * lyingArchive. The last test swaps the write function of AtomicFile to imitate a full disk, and
 * has to restore it before any check can leave the function.
 */
#include "AtomicFile.h"
#include "TestEnvironment.h"
#include "ZipArchive.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <private/qzipwriter_p.h>

#include <zlib.h>

namespace {

// Appends the lowest bytes of a number, least significant first, as zip headers need them: 5120 is
// 0x1400, so four bytes come out as 00 14 00 00. The count must not exceed 4, since shifting a
// 32-bit value by 32 is undefined.
void appendLe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A zip archive of one deflated entry of `zeros` zero bytes that declares
// `declared` bytes, written without ever holding the inflated data.
QByteArray lyingArchive(const QByteArray &name, qint64 zeros, quint32 declared)
{
    z_stream stream {};
    // Negative window bits make zlib write a raw deflate stream without its own header and
    // checksum, which is the form a zip entry holds.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // One block of 1 MiB is fed in again and again, so 2 GiB of zeros take 2048 rounds and no more
    // memory than this block, the output buffer and the packed result.
    const QByteArray chunk(1 << 20, '\0');
    QByteArray packed;
    char out[1 << 16];
    qint64 left = zeros;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 take = qMin<qint64>(left, chunk.size());
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
        stream.avail_in = uInt(take);
        left -= take;
        // The last block has to be passed with Z_FINISH so that deflate closes the stream. With
        // zero bytes to pack, the loop still runs once and writes a valid empty stream.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means deflate may hold more, so it is called again until it leaves
        // room. The next input block may be set only after that.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            packed.append(out, int(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);

    QByteArray zip;
    // Both headers of an entry share most fields in the same order; the central one adds a few.
    // Without the name they take 30 bytes (local) and 46 bytes (central). The size of the packed
    // data is true, the inflated size is whatever the caller declares.
    auto header = [&](bool central) {
        appendLe(zip, central ? 0x02014b50 : 0x04034b50, 4);
        if (central)
            appendLe(zip, 20, 2); // made by
        appendLe(zip, 20, 2);     // needed
        appendLe(zip, 0, 2);      // flags
        appendLe(zip, 8, 2);      // deflate
        appendLe(zip, 0, 4);      // time and date
        appendLe(zip, 0, 4);      // crc
        appendLe(zip, quint32(packed.size()), 4);
        appendLe(zip, declared, 4);
        appendLe(zip, quint32(name.size()), 2);
        appendLe(zip, 0, 2); // extra
        if (central) {
            appendLe(zip, 0, 2);          // comment
            appendLe(zip, 0, 2);          // disk
            appendLe(zip, 0, 2);          // internal attributes
            appendLe(zip, 0x81A40000, 4); // a plain file, rw-r--r--
            // Zero because the only entry starts at the very beginning of the archive.
            appendLe(zip, 0, 4);          // local header offset
        }
        zip += name;
    };
    header(false);
    zip += packed;
    // Taken before the central header is appended, as the closing record has to name where the
    // directory starts and how long it is. For the name USR1.DAT the directory is 46 + 8 = 54
    // bytes long.
    const quint32 directory = quint32(zip.size());
    header(true);
    const quint32 directorySize = quint32(zip.size()) - directory;
    // The closing record, by which a reader finds the directory: two disk numbers in one zero
    // field, the entry count for this disk and in total, size and start of the directory, and an
    // empty archive comment.
    appendLe(zip, 0x06054b50, 4);
    appendLe(zip, 0, 4);
    appendLe(zip, 1, 2);
    appendLe(zip, 1, 2);
    appendLe(zip, directorySize, 4);
    appendLe(zip, directory, 4);
    appendLe(zip, 0, 2);
    return zip;
}

} // namespace

class TestZipArchive : public QObject
{
    Q_OBJECT

private slots:
    // The round trip uses both ways out of an archive: read into memory and extract to a file.
    // Both caps lie above the entry sizes, 1048576 for 200000 bytes and 100 for 2 bytes.
    void writeAndReadBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("USR1.1.zip");
        const QByteArray big(200000, 'x');
        QVERIFY(ZipArchive::write(path, {{"USR1.DAT", big}, {"USR1LOOP.DAT", "39"}}));
        ZipArchive zip(path);
        QVERIFY(zip.isValid());
        QCOMPARE(zip.entries().size(), 2);
        QByteArray data;
        QVERIFY(zip.read("USR1.DAT", 1 << 20, &data));
        QCOMPARE(data, big);
        // The target path comes from the caller and is not derived from the entry name.
        QVERIFY(zip.extract("USR1LOOP.DAT", dir.filePath("loop"), 100));
        QFile f(dir.filePath("loop"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("39"));
    }

    // Every row is a name that both read and extract must refuse. Only the last is a plain file
    // that exists, refused for its size alone: 100 bytes against a cap of 10.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("cap");
        QTest::newRow("parent folder") << "../x" << qint64(100);
        QTest::newRow("dot dot") << ".." << qint64(100);
        QTest::newRow("absolute") << "/etc/passwd" << qint64(100);
        QTest::newRow("sub folder") << "dir/inner" << qint64(100);
        QTest::newRow("backslash") << "dir\\inner" << qint64(100);
        QTest::newRow("missing") << "absent" << qint64(100);
        QTest::newRow("folder entry") << "dir" << qint64(100);
        QTest::newRow("link") << "link" << qint64(100);
        QTest::newRow("over the cap") << "big" << qint64(10);
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(qint64, cap);
        // The archive lies one folder down in a private folder, so an escape
        // to its parent lands where only this test writes.
        QTemporaryDir parent;
        QVERIFY(QDir(parent.path()).mkdir("d"));
        const QDir dir(parent.filePath("d"));
        const QString path = dir.filePath("evil.zip");
        {
            // QZipWriter is used to get folder and link entries and names that lead out of the
            // folder. The inner block ends its life before the archive is opened for reading.
            QZipWriter writer(path);
            writer.addFile("../x", "escape");
            writer.addFile("/etc/passwd", "root");
            writer.addFile("dir/inner", "inner");
            writer.addDirectory("dir");
            writer.addSymLink("link", "/etc/passwd");
            writer.addFile("big", QByteArray(100, 'b'));
            writer.close();
        }
        ZipArchive zip(path);
        // Awkward names do not make the whole archive invalid; the refusal happens per entry when
        // it is asked for.
        QVERIFY(zip.isValid());
        // Filled beforehand, so the check below can tell a buffer left alone from one that was
        // emptied.
        QByteArray data("untouched");
        QString error;
        QVERIFY(!zip.read(name, cap, &data, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(data, QByteArray("untouched"));
        QVERIFY(!zip.extract(name, dir.filePath("out"), cap));
        QVERIFY(!QFile::exists(dir.filePath("out")));
        // From the folder d, the entry ../x would land here, one level up. The line after it
        // covers a variant that drops the dots and writes into the folder itself.
        QVERIFY(!QFile::exists(parent.filePath("x")));
        QVERIFY(!QFile::exists(dir.filePath("x")));
    }

    void notAnArchive()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("junk.zip");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a zip file");
        f.close();
        // Neither a file with other content nor a path without a file counts as an archive, and
        // reading from an invalid one has to fail quietly.
        QVERIFY(!ZipArchive(path).isValid());
        QVERIFY(!ZipArchive(dir.filePath("missing.zip")).isValid());
        QByteArray data;
        QVERIFY(!ZipArchive(path).read("a", 10, &data));
    }

    // An archive that declares a small size for an entry whose data inflates
    // far beyond the cap: reading stops at the cap instead of inflating it all.
    void lyingSizeStopsAtCap()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bomb.zip");
        QVERIFY(ZipArchive::write(path, {{"formula.json", QByteArray(4 << 20, '\0')}}));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The number 10 in little-endian order, written over the true size of 4 MiB.
        const char small[4] = {10, 0, 0, 0};
        // The size stands in both the central and the local header, so both are patched and agree
        // with each other.
        for (const char *signature : {"PK\x01\x02", "PK\x03\x04"}) {
            const int at = bytes.indexOf(QByteArray(signature, 4));
            QVERIFY(at >= 0);
            // The third signature byte is 1 for the central header, where the inflated size lies
            // 24 bytes in; in the local header it lies 22 bytes in. Four bytes replace four, so no
            // other offset moves.
            const int offset = at + (signature[2] == 1 ? 24 : 22);
            bytes.replace(offset, 4, small, 4);
        }
        // readAll left the position at the end, so writing without the seek would append a second
        // archive. The length is unchanged, so the old bytes are covered completely.
        QVERIFY(f.seek(0));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
        f.close();

        ZipArchive zip(path);
        // Shows that the patch took effect. The declared 10 is below the cap of 100, so the
        // refusal below cannot come from the declared size and has to come from inflating.
        QCOMPARE(zip.entry("formula.json").size, qint64(10));
        QByteArray data("untouched");
        QString error;
        QVERIFY(!zip.read("formula.json", 100, &data, &error));
        QVERIFY2(error.contains("too large"), qPrintable(error));
        QCOMPARE(data, QByteArray("untouched"));
    }

    // A 2 MB archive whose entry declares 5120 bytes and inflates to 2 GiB,
    // read with a cap of 1 GiB: inflating stops right after the declared size.
    void lyingArchiveStopsAtItsDeclaredSize()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("USR1.9.zip");
        // The cast comes before the shift because 2 << 30 does not fit into an int.
        const QByteArray zip = lyingArchive("USR1.DAT", qint64(2) << 30, 5120);
        // The shift binds tighter than the comparison, so the limit is 3 MiB.
        QVERIFY(zip.size() < 3 << 20);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(zip), qint64(zip.size()));
        f.close();

        ZipArchive archive(path);
        QCOMPARE(archive.entry("USR1.DAT").size, qint64(5120));
        QString error;
        const QString target = dir.filePath("restored/USR1.DAT");
        // The cap of 1 GiB alone would let a great deal be written. The error text checked next
        // shows that the declared 5120 bytes are the limit that stopped it.
        QVERIFY(!archive.extract("USR1.DAT", target, qint64(1) << 30, &error));
        QVERIFY2(error.contains("too large for its declared size"), qPrintable(error));
        QVERIFY(!QFile::exists(target));
        // The target lies in a folder that does not exist yet. After the failure neither that
        // folder nor a partial file may remain beside the archive.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"USR1.9.zip"}));
    }

    void failedWriteKeepsOldArchive()
    {
        QTemporaryDir dir;
        // A missing folder makes the write fail; it is not created on the way.
        QVERIFY(!ZipArchive::write(dir.filePath("missing/a.zip"), {{"a", "b"}}));
        QVERIFY(!QFile::exists(dir.filePath("missing/a.zip")));

        // A backup archive already there survives a write that fails half way
        // (the disk fills up): same bytes, same entries.
        const QString path = dir.filePath("USR1.3.zip");
        QVERIFY(ZipArchive::write(
            path, { { "USR1.DAT", QByteArray(5120, 'r') }, { "USR1LOOP.DAT", "1" } }));
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray oldBytes = old.readAll();
        old.close();

        qint64 written = 0;
        // Imitates a disk with room for 100 bytes: a call that crosses the limit is cut short, and
        // later ones return -1. The headers and names of two entries alone take more than that, so
        // the write fails however well the data packs.
        AtomicFile::setWriteFunction(
            [&written](QFile &file, const char *data, qint64 length) -> qint64 {
                if (written >= 100)
                    return -1;
                const qint64 n = file.write(data, qMin<qint64>(length, 100 - written));
                written += n;
                return n;
            });
        // The result is only stored here. A failing QVERIFY returns from the function at once,
        // which would leave the replacement installed with a reference to a dead local variable.
        const bool saved = ZipArchive::write(
            path, { { "USR1.DAT", QByteArray(10240, 'n') }, { "USR1LOOP.DAT", "2" } });
        AtomicFile::setWriteFunction(nullptr);
        QVERIFY(!saved);

        // Opens the path afresh, so a file put in place of the old one would be noticed.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), oldBytes);
        ZipArchive zip(path);
        QVERIFY(zip.isValid());
        QByteArray loop;
        QVERIFY(zip.read("USR1LOOP.DAT", 16, &loop));
        // The old entry holds "1" and the new one would hold "2", so this tells which archive
        // survived.
        QCOMPARE(loop, QByteArray("1"));
        // No half-written helper file may be left next to the archive.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "USR1.3.zip" });
    }
};

BRELVIK_TEST_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
