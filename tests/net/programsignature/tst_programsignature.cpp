/*
 * Runs signed, damaged and unsigned byte sequences through ProgramSignature in three ways:
 * verify() on a body in memory, the callable from verifier(), and verifyFile() on a path. Qt Test
 * calls each _data slot first, then runs the slot of the same name once per row. Signing and
 * checking share the key members, so a row's outcome depends on which member signed its body and
 * which public key is passed in.
 */
#include "CoreTestMain.h"
#include "ProgramSignature.h"
#include "TestSigningKey.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The signature check of downloaded program files: only a body that ends in
// a block signed by the given key is taken, and only the program's bytes
// come out of it.
class TestProgramSignature : public QObject
{
    Q_OBJECT

private slots:
    void verify_data();
    void verify();
    void noReleaseKeyRefusesEverything();
    void verifierKeepsTheBlock();
    void verifiesFiles_data();
    void verifiesFiles();

private:
    // The two must hold different keys, or the "signed by another key" row would be accepted.
    TestSigningKey m_key;
    TestSigningKey m_otherKey;
};

void TestProgramSignature::verify_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");

    // The explicit length keeps the zero bytes; without it the array would end at the first one,
    // after seven bytes. The literal is split after \x7f because the E would otherwise be read as
    // another hex digit.
    const QByteArray program("\x7f" "ELF\2\1\1\0program bytes\0\xff", 22);
    const QByteArray good = m_key.signedBody(program);
    QTest::newRow("signed") << good << true;
    QTest::newRow("empty program, signed") << m_key.signedBody(QByteArray()) << true;

    QByteArray changed = good;
    // Index 5 holds 1, so the flip makes it 0 while the length and the block stay the same.
    changed[5] = char(changed[5] ^ 1);
    QTest::newRow("a program byte changed") << changed << false;
    QByteArray badSignature = good;
    badSignature[badSignature.size() - 1] = char(badSignature[badSignature.size() - 1] ^ 0x80);
    QTest::newRow("a signature byte changed") << badSignature << false;
    QTest::newRow("signed by another key") << m_otherKey.signedBody(program) << false;
    QTest::newRow("no block") << program << false;
    QTest::newRow("magic without signature") << program + ProgramSignature::magic() << false;
    QTest::newRow("block cut short") << good.left(good.size() - 1) << false;
    QTest::newRow("bytes after the block") << good + QByteArray("x") << false;
    QByteArray wrongMagic = good;
    // Index 22 is the first byte after the program, where the block begins.
    wrongMagic[program.size()] = 'b';
    QTest::newRow("another magic") << wrongMagic << false;
    QTest::newRow("empty body") << QByteArray() << false;
}

void TestProgramSignature::verify()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);

    // A marker value, so that a refused body which still wrote to the output would show up.
    QByteArray program("untouched");
    QCOMPARE(ProgramSignature::verify(body, m_key.publicKey(), &program), accepted);
    if (accepted)
        QCOMPARE(program, body.left(body.size() - ProgramSignature::magic().size() - ProgramSignature::SignatureSize));
    else
        QCOMPARE(program, QByteArray("untouched"));
}

void TestProgramSignature::noReleaseKeyRefusesEverything()
{
    // The rest of this test, and the "no key" file row, need a build whose release key is empty.
    QCOMPARE(ProgramSignature::releaseKey(), QByteArray());
    QByteArray body = m_key.signedBody("program");
    QVERIFY(!ProgramSignature::verifier()(body));
    QCOMPARE(body, m_key.signedBody("program").left(body.size()));
    QByteArray program;
    QVERIFY(!ProgramSignature::verify(body, m_key.publicKey().left(31), &program));
}

// The block stays on the body, for the launcher to check the file again.
void TestProgramSignature::verifierKeepsTheBlock()
{
    const auto verifier = ProgramSignature::verifier(m_key.publicKey());
    QByteArray body = m_key.signedBody("program");
    QVERIFY(verifier(body));
    // Comparing with a second signing works only because the same bytes give the same block each
    // time.
    QCOMPARE(body, m_key.signedBody("program"));

    QByteArray unsigned_("program");
    QVERIFY(!verifier(unsigned_));
    QCOMPARE(unsigned_, QByteArray("program"));
}

// A file verifies as its bytes would, and only a regular file does.
void TestProgramSignature::verifiesFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("signed file") << "signed" << true;
    QTest::newRow("without the key") << "no key" << false;
    QTest::newRow("unsigned file") << "unsigned" << false;
    // The target is the same file that the first row accepts, so only the link can cause the
    // refusal.
    QTest::newRow("link to a signed file") << "link" << false;
    QTest::newRow("folder") << "folder" << false;
    // "missing" matches no branch in verifiesFiles(), so nothing is created at the path.
    QTest::newRow("nothing") << "missing" << false;
}

void TestProgramSignature::verifiesFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString path = dir.filePath("Brelvik.new");
    const QString signedFile = dir.filePath("signed");
    QFile out(signedFile);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(m_key.signedBody("program"));
    // Closing flushes the bytes to disk before the file is copied or linked.
    out.close();
    if (kind == "signed" || kind == "no key")
        QVERIFY(QFile::copy(signedFile, path));
    else if (kind == "link")
        QVERIFY(QFile::link(signedFile, path));
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    else if (kind == "unsigned") {
        // Closed by its destructor at the end of this block, before verifyFile() reads the path.
        QFile plain(path);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("program");
    }
    const QByteArray key = kind == "no key" ? ProgramSignature::releaseKey() : m_key.publicKey();
    QCOMPARE(ProgramSignature::verifyFile(path, key), accepted);
}

BRELVIK_TEST_CORE_MAIN(TestProgramSignature)
#include "tst_programsignature.moc"
