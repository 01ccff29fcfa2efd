#include "CoreTestMain.h"
#include "ProgramSignature.h"
#include "TestSigningKey.h"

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
    void verifierCutsTheBlock();

private:
    TestSigningKey m_key;
    TestSigningKey m_otherKey;
};

void TestProgramSignature::verify_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");

    const QByteArray program("\x7f" "ELF\2\1\1\0program bytes\0\xff", 22);
    const QByteArray good = m_key.signedBody(program);
    QTest::newRow("signed") << good << true;
    QTest::newRow("empty program, signed") << m_key.signedBody(QByteArray()) << true;

    QByteArray changed = good;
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
    wrongMagic[program.size()] = 'b';
    QTest::newRow("another magic") << wrongMagic << false;
    QTest::newRow("empty body") << QByteArray() << false;
}

void TestProgramSignature::verify()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);

    QByteArray program("untouched");
    QCOMPARE(ProgramSignature::verify(body, m_key.publicKey(), &program), accepted);
    if (accepted)
        QCOMPARE(program, body.left(body.size() - ProgramSignature::magic().size() - ProgramSignature::SignatureSize));
    else
        QCOMPARE(program, QByteArray("untouched"));
}

void TestProgramSignature::noReleaseKeyRefusesEverything()
{
    QCOMPARE(ProgramSignature::releaseKey(), QByteArray());
    QByteArray body = m_key.signedBody("program");
    QVERIFY(!ProgramSignature::verifier()(body));
    QCOMPARE(body, m_key.signedBody("program").left(body.size()));
    QByteArray program;
    QVERIFY(!ProgramSignature::verify(body, m_key.publicKey().left(31), &program));
}

void TestProgramSignature::verifierCutsTheBlock()
{
    const auto verifier = ProgramSignature::verifier(m_key.publicKey());
    QByteArray body = m_key.signedBody("program");
    QVERIFY(verifier(body));
    QCOMPARE(body, QByteArray("program"));

    QByteArray unsigned_("program");
    QVERIFY(!verifier(unsigned_));
    QCOMPARE(unsigned_, QByteArray("program"));
}

BRELVIK_TEST_CORE_MAIN(TestProgramSignature)
#include "tst_programsignature.moc"
