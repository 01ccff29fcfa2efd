/*
 * Checks QAESEncryption against known ciphertexts and key expansions for three key sizes and four
 * modes, then its padding, output sizes, refusal of bad arguments and hex output. Qt Test calls
 * each function ending in _data first, then runs the function of the same name once per row, where
 * QFETCH reads the columns by name. The rows of the mode and key tests share modeKey, modeIv and
 * modePlain, which are only read. No test leaves anything behind for another, so each can be run
 * alone.
 */
#include "QAESEncryption.h"

#include <QTest>

using Aes = QAESEncryption::Aes;
using Mode = QAESEncryption::Mode;
using Padding = QAESEncryption::Padding;

// QTest::addColumn and QFETCH pass values by their meta-type, so these enums have to be declared
// to Qt. The macro must stand at global scope and before the first use of the type as a column.
Q_DECLARE_METATYPE(QAESEncryption::Aes)
Q_DECLARE_METATYPE(QAESEncryption::Mode)
Q_DECLARE_METATYPE(QAESEncryption::Padding)

namespace {

// QByteArray::fromHex skips characters that are not hex digits instead of failing, so a mistyped
// constant gives a shorter or shifted value and shows up only as a failed comparison.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The keys of the published mode examples, one per level.
QByteArray modeKey(Aes level)
{
    // AES_256 leaves the switch and is served by the last return, which gives the function a
    // result on every path. The keys are 16, 24 and 32 bytes long.
    switch (level) {
    case QAESEncryption::AES_128:
        return hex("2b7e151628aed2a6abf7158809cf4f3c");
    case QAESEncryption::AES_192:
        return hex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b");
    case QAESEncryption::AES_256:
        break;
    }
    return hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
}

const QByteArray modeIv = hex("000102030405060708090a0b0c0d0e0f");
// Four blocks of 16 bytes. More than one block is needed to see the chaining between blocks, and
// the aligned length means that ZERO and ISO padding add nothing.
const QByteArray modePlain = hex("6bc1bee22e409f96e93d7e117393172a"
                                 "ae2d8a571e03ac9c9eb76fac45af8e51"
                                 "30c81c46a35ce411e5fbc1191a0a52ef"
                                 "f69f2445df4f9b17ad2b417be66c3710");

} // namespace

// Qt Test finds the tests through the private slots and runs them in this order. A function
// without a _data partner, such as hexText, runs once.
class TestAesEncryption : public QObject
{
    Q_OBJECT

private slots:
    void singleBlockExamples_data();
    void singleBlockExamples();
    void expandedKeys_data();
    void expandedKeys();
    void modeExamples_data();
    void modeExamples();
    void encodedLengths_data();
    void encodedLengths();
    void removePadding_data();
    void removePadding();
    void badArgumentsGiveEmpty_data();
    void badArgumentsGiveEmpty();
    void roundTripOfUnalignedText_data();
    void roundTripOfUnalignedText();
    void hexText();
};

// One block in ECB: no padding is added to an aligned text, so the
// ciphertext is the block of the published example.
void TestAesEncryption::singleBlockExamples_data()
{
    // The column names and types must match the QFETCH lines of the test, and each row must supply
    // its values in this order.
    QTest::addColumn<Aes>("level");
    QTest::addColumn<Padding>("padding");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("cipher");

    // Both arrays are indexed by the number that is cast to Aes below, so the enumerators must
    // keep the values 0, 1 and 2 from the shortest key to the longest.
    const QByteArray keys[] = {
        hex("000102030405060708090a0b0c0d0e0f"),
        hex("000102030405060708090a0b0c0d0e0f1011121314151617"),
        hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
    };
    const QByteArray ciphers[] = {
        hex("69c4e0d86a7b0430d8cdb78070b4c55a"),
        hex("dda97ca4864cdfe06eaf70a0ec0d7191"),
        hex("8ea2b7ca516745bfeafc49904b496089"),
    };
    const char *names[] = { "128", "192", "256" };
    for (int level = 0; level < 3; ++level) {
        // PKCS7 is left out because it would add a second block to the 16-byte text. Three levels
        // with two paddings give six rows.
        for (Padding padding : { QAESEncryption::ZERO, QAESEncryption::ISO }) {
            QTest::addRow("AES-%s %s", names[level], padding == QAESEncryption::ZERO ? "zero" : "iso")
                << Aes(level) << padding << keys[level] << ciphers[level];
        }
    }
}

void TestAesEncryption::singleBlockExamples()
{
    QFETCH(Aes, level);
    QFETCH(Padding, padding);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, cipher);

    const QByteArray plain = hex("00112233445566778899aabbccddeeff");
    QAESEncryption aes(level, QAESEncryption::ECB, padding);
    // ECB uses no IV, so the calls leave that argument out.
    QCOMPARE(aes.encode(plain, key), cipher);
    QCOMPARE(aes.decode(cipher, key), plain);
    // The text ends in 0xff, which is neither a zero nor the ISO marker 0x80, so both paddings
    // must return it whole.
    QCOMPARE(aes.removePadding(aes.decode(cipher, key)), plain);
    // The static call must give the same bytes as the object. It takes the padding after the IV,
    // so an empty IV has to be passed to reach it.
    QCOMPARE(QAESEncryption::encryptWith(level, QAESEncryption::ECB, plain, key, QByteArray(), padding),
             cipher);
}

void TestAesEncryption::expandedKeys_data()
{
    QTest::addColumn<Aes>("level");
    QTest::addColumn<QByteArray>("expanded");

    // An expansion holds one 16-byte round key more than there are rounds: 11 for AES-128 (176
    // bytes), 13 for AES-192 (208) and 15 for AES-256 (240). It begins with the key itself, so the
    // first bytes of each row repeat modeKey.
    QTest::newRow("AES-128") << QAESEncryption::AES_128
                             << hex("2b7e151628aed2a6abf7158809cf4f3ca0fafe1788542cb123a339392a6c7605"
                                    "f2c295f27a96b9435935807a7359f67f3d80477d4716fe3e1e237e446d7a883b"
                                    "ef44a541a8525b7fb671253bdb0bad00d4d1c6f87c839d87caf2b8bc11f915bc"
                                    "6d88a37a110b3efddbf98641ca0093fd4e54f70e5f5fc9f384a64fb24ea6dc4f"
                                    "ead27321b58dbad2312bf5607f8d292fac7766f319fadc2128d12941575c006e"
                                    "d014f9a8c9ee2589e13f0cc8b6630ca6");
    QTest::newRow("AES-192") << QAESEncryption::AES_192
                             << hex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7bfe0c91f72402f5a5"
                                    "ec12068e6c827f6b0e7a95b95c56fec24db7b4bd69b5411885a74796e92538fd"
                                    "e75fad44bb095386485af05721efb14fa448f6d94d6dce24aa326360113b30e6"
                                    "a25e7ed583b1cf9a27f939436a94f767c0a69407d19da4e1ec1786eb6fa64971"
                                    "485f703222cb8755e26d135233f0b7b340beeb282f18a2596747d26b458c553e"
                                    "a7e1466c9411f1df821f750aad07d753ca4005388fcc5006282d166abc3ce7b5"
                                    "e98ba06f448c773c8ecc720401002202");
    QTest::newRow("AES-256") << QAESEncryption::AES_256
                             << hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"
                                    "9ba354118e6925afa51a8b5f2067fcdea8b09c1a93d194cdbe49846eb75d5b9a"
                                    "d59aecb85bf3c917fee94248de8ebe96b5a9328a2678a647983122292f6c79b3"
                                    "812c81addadf48ba24360af2fab8b46498c5bfc9bebd198e268c3ba709e04214"
                                    "68007bacb2df331696e939e46c518d80c814e20476a9fb8a5025c02d59c58239"
                                    "de1369676ccc5a71fa2563959674ee155886ca5d2e2f31d77e0af1fa27cf73c3"
                                    "749c47ab18501ddae2757e4f7401905acafaaae3e4d59b349adf6acebd10190d"
                                    "fe4890d1e6188d0b046df344706c631e");
}

void TestAesEncryption::expandedKeys()
{
    QFETCH(Aes, level);
    QFETCH(QByteArray, expanded);

    const QByteArray key = modeKey(level);
    // The expansion depends on the key and level alone, so CBC here and ECB in the next line must
    // give the same bytes. Comparing as hex text keeps a failure message readable.
    QCOMPARE(QAESEncryption(level, QAESEncryption::CBC).expandKey(key).toHex(), expanded.toHex());
    QCOMPARE(QAESEncryption::expandKeyWith(level, QAESEncryption::ECB, key), expanded);
    // A key of another length has no expansion.
    QCOMPARE(QAESEncryption::expandKeyWith(level, QAESEncryption::ECB, key + 'x'), QByteArray());
    // An empty key is refused in the same way as the key that is one byte too long: the result is
    // empty and nothing is filled in.
    QCOMPARE(QAESEncryption::expandKeyWith(level, QAESEncryption::ECB, QByteArray()), QByteArray());
}

void TestAesEncryption::modeExamples_data()
{
    QTest::addColumn<Aes>("level");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QByteArray>("cipher");

    const Aes l128 = QAESEncryption::AES_128, l192 = QAESEncryption::AES_192,
              l256 = QAESEncryption::AES_256;
    // Every row is the encryption of modePlain, 64 bytes, under modeKey of its level. The IV is
    // modeIv, except that ECB has none.
    QTest::newRow("ECB-AES128") << l128 << QAESEncryption::ECB
        << hex("3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
               "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4");
    QTest::newRow("ECB-AES192") << l192 << QAESEncryption::ECB
        << hex("bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
               "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e");
    QTest::newRow("ECB-AES256") << l256 << QAESEncryption::ECB
        << hex("f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
               "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7");
    QTest::newRow("CBC-AES128") << l128 << QAESEncryption::CBC
        << hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
               "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
    QTest::newRow("CBC-AES192") << l192 << QAESEncryption::CBC
        << hex("4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
               "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd");
    QTest::newRow("CBC-AES256") << l256 << QAESEncryption::CBC
        << hex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
               "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
    // This is CFB with feedback of whole 16-byte blocks. A variant that feeds back 8 bits or 1 bit
    // at a time would give other bytes.
    QTest::newRow("CFB128-AES128") << l128 << QAESEncryption::CFB
        << hex("3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
               "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6");
    QTest::newRow("CFB128-AES192") << l192 << QAESEncryption::CFB
        << hex("cdc80d6fddf18cab34c25909c99a417467ce7f7f81173621961a2b70171d3d7a"
               "2e1e8a1dd59b88b1c8e60fed1efac4c9c05f9f9ca9834fa042ae8fba584b09ff");
    QTest::newRow("CFB128-AES256") << l256 << QAESEncryption::CFB
        << hex("dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407b"
               "df10132415e54b92a13ed0a8267ae2f975a385741ab9cef82031623d55b1e471");
    // The first 16 bytes equal those of the CFB row of the same level, because both modes XOR the
    // first block with the encrypted IV. They part at the second block, where CFB encrypts the
    // previous ciphertext and OFB the previous key stream block. A mix-up of the two modes
    // therefore cannot be seen in one block.
    QTest::newRow("OFB-AES128") << l128 << QAESEncryption::OFB
        << hex("3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
               "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e");
    QTest::newRow("OFB-AES192") << l192 << QAESEncryption::OFB
        << hex("cdc80d6fddf18cab34c25909c99a4174fcc28b8d4c63837c09e81700c1100401"
               "8d9a9aeac0f6596f559c6d4daf59a5f26d9f200857ca6c3e9cac524bd9acc92a");
    QTest::newRow("OFB-AES256") << l256 << QAESEncryption::OFB
        << hex("dc7e84bfda79164b7ecd8486985d38604febdc6740d20b3ac88f6ad82a4fb08d"
               "71ab47a086e86eedf39d1c5bba97c4080126141d67f37be8538f5a8be740e484");
}

void TestAesEncryption::modeExamples()
{
    QFETCH(Aes, level);
    QFETCH(Mode, mode);
    QFETCH(QByteArray, cipher);

    const QByteArray key = modeKey(level);
    for (Padding padding : { QAESEncryption::ZERO, QAESEncryption::ISO }) {
        // One object does both calls, so decode has to start again from the IV it is given and not
        // from the point where encode left the chain.
        QAESEncryption aes(level, mode, padding);
        // The ECB rows are passed an IV too. Their expected ciphertext does not depend on it, so
        // encode must ignore it in that mode.
        QCOMPARE(aes.encode(modePlain, key, modeIv).toHex(), cipher.toHex());
        QCOMPARE(aes.decode(cipher, key, modeIv).toHex(), modePlain.toHex());
    }
    // PKCS7 adds a whole block to an aligned text; the examples' blocks come first.
    QAESEncryption pkcs(level, mode, QAESEncryption::PKCS7);
    const QByteArray padded = pkcs.encode(modePlain, key, modeIv);
    // 64 bytes of text and a padding block of 16.
    QCOMPARE(padded.size(), 80);
    QCOMPARE(padded.left(64), cipher);
    // decode leaves the padding in place, so its result here is 80 bytes ending in sixteen bytes
    // of value 16. removePadding reads the last one and takes 16 bytes off.
    QCOMPARE(pkcs.removePadding(pkcs.decode(padded, key, modeIv)), modePlain);
}

void TestAesEncryption::encodedLengths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("zero");
    QTest::addColumn<int>("pkcs7");
    QTest::addColumn<int>("iso");

    // ZERO and ISO round the length up to a multiple of 16, so 0 stays 0 and 16 stays 16. PKCS7
    // always adds from 1 to 16 bytes, giving 16 * (length / 16 + 1): 0 becomes 16, 15 becomes 16,
    // 16 becomes 32 and 17 becomes 32.
    QTest::newRow("empty") << 0 << 0 << 16 << 0;
    QTest::newRow("15 bytes") << 15 << 16 << 16 << 16;
    QTest::newRow("16 bytes") << 16 << 16 << 32 << 16;
    QTest::newRow("17 bytes") << 17 << 32 << 32 << 32;
}

void TestAesEncryption::encodedLengths()
{
    QFETCH(int, length);
    QFETCH(int, zero);
    QFETCH(int, pkcs7);
    QFETCH(int, iso);

    const QByteArray key(32, 'k');
    const QByteArray iv(16, 'i');
    const QByteArray text(length, 'a');
    // The lengths are the same in all four modes: CFB and OFB pad to whole blocks as well,
    // although stream-like modes could keep the length of the text.
    for (Mode mode : { QAESEncryption::ECB, QAESEncryption::CBC, QAESEncryption::CFB,
                       QAESEncryption::OFB }) {
        QCOMPARE(QAESEncryption::encryptWith(QAESEncryption::AES_256, mode, text, key, iv,
                                             QAESEncryption::ZERO).size(), zero);
        QCOMPARE(QAESEncryption::encryptWith(QAESEncryption::AES_256, mode, text, key, iv,
                                             QAESEncryption::PKCS7).size(), pkcs7);
        QCOMPARE(QAESEncryption::encryptWith(QAESEncryption::AES_256, mode, text, key, iv,
                                             QAESEncryption::ISO).size(), iso);
    }
}

void TestAesEncryption::removePadding_data()
{
    QTest::addColumn<Padding>("padding");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray aligned("0123456789abcdef");
    QTest::newRow("empty stays empty") << QAESEncryption::ISO << QByteArray() << QByteArray();
    // The length is given because a QByteArray built from a plain C string would stop at the first
    // zero byte.
    QTest::newRow("zero: trailing zeros go")
        << QAESEncryption::ZERO << QByteArray("abc\0\0\0", 6) << QByteArray("abc");
    // ZERO keeps no record of how much was added, so a text made of zeros alone vanishes
    // completely.
    QTest::newRow("zero: 16 zero bytes give empty")
        << QAESEncryption::ZERO << QByteArray(16, '\0') << QByteArray();
    // ISO removes zeros only when the marker 0x80 stands before them. There is none here, so the
    // zeros count as text.
    QTest::newRow("iso: 16 zero bytes unchanged")
        << QAESEncryption::ISO << QByteArray(16, '\0') << QByteArray(16, '\0');
    QTest::newRow("iso: marker and zeros go")
        << QAESEncryption::ISO << QByteArray("abc\x80\0\0", 6) << QByteArray("abc");
    QTest::newRow("iso: no marker, unchanged") << QAESEncryption::ISO << aligned << aligned;
    // ISO adds nothing to an aligned text, so when such a text ends in 0x80 and zeros, the removal
    // cannot tell them from padding: 16 bytes become 13. Callers with binary data of that shape
    // need another padding.
    QTest::newRow("iso: an aligned text ending in the marker loses it")
        << QAESEncryption::ISO << QByteArray("0123456789abc\x80\0\0", 16)
        << QByteArray("0123456789abc");
    // The last byte is the number of bytes to drop, so 6 - 3 leaves 3. The text need not be a
    // multiple of 16 long.
    QTest::newRow("pkcs7: by the last byte")
        << QAESEncryption::PKCS7 << QByteArray("abc\x03\x03\x03") << QByteArray("abc");
    QTest::newRow("pkcs7: values of the removed bytes are not checked")
        << QAESEncryption::PKCS7 << QByteArray("abcxy\x03") << QByteArray("abc");
    // The final space has the value 32, more than the 16 bytes present, so it cannot be a count
    // and nothing is removed.
    QTest::newRow("pkcs7: 32 on 16 bytes, unchanged")
        << QAESEncryption::PKCS7 << QByteArray("0123456789abcde ") << QByteArray("0123456789abcde ");
    // 0xf0 is -16 as a signed char and 240 as an unsigned one. Neither is a possible count for 4
    // bytes.
    QTest::newRow("pkcs7: a negative last byte, unchanged")
        << QAESEncryption::PKCS7 << QByteArray("abc\xf0") << QByteArray("abc\xf0");
    QTest::newRow("pkcs7: zero last byte, unchanged")
        << QAESEncryption::PKCS7 << QByteArray("abc\0", 4) << QByteArray("abc\0", 4);
    // A count equal to the length is still valid. It is what remains when an empty text was padded
    // with PKCS7.
    QTest::newRow("pkcs7: the whole text")
        << QAESEncryption::PKCS7 << QByteArray(16, '\x10') << QByteArray();
}

void TestAesEncryption::removePadding()
{
    QFETCH(Padding, padding);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);

    // The static function is told the padding, while the member uses the one from the constructor.
    // Level and mode have no influence on the result.
    QCOMPARE(QAESEncryption::removePaddingOf(text, padding), expected);
    QCOMPARE(QAESEncryption(QAESEncryption::AES_256, QAESEncryption::CBC, padding).removePadding(text),
             expected);
}

void TestAesEncryption::badArgumentsGiveEmpty_data()
{
    QTest::addColumn<Aes>("level");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("dataLength");
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("ivLength");
    // States whether encode must fail too; decode has to return nothing in every row.
    QTest::addColumn<bool>("encodeEmpty");

    // Only decode needs whole blocks. encode pads the same 17 bytes to 32 and succeeds, hence
    // false.
    QTest::newRow("decode of 17 bytes")
        << QAESEncryption::AES_256 << QAESEncryption::CBC << 17 << 32 << 16 << false;
    QTest::newRow("15-byte IV in CBC")
        << QAESEncryption::AES_256 << QAESEncryption::CBC << 16 << 32 << 15 << true;
    QTest::newRow("empty IV in OFB")
        << QAESEncryption::AES_128 << QAESEncryption::OFB << 16 << 16 << 0 << true;
    QTest::newRow("31-byte key at AES_256")
        << QAESEncryption::AES_256 << QAESEncryption::CBC << 16 << 31 << 16 << true;
    // The missing IV does not matter in ECB, so the key length is the only reason for the refusal:
    // 32 bytes where AES_128 takes 16.
    QTest::newRow("256-bit key at AES_128 in ECB")
        << QAESEncryption::AES_128 << QAESEncryption::ECB << 16 << 32 << 0 << true;
}

void TestAesEncryption::badArgumentsGiveEmpty()
{
    QFETCH(Aes, level);
    QFETCH(Mode, mode);
    QFETCH(int, dataLength);
    QFETCH(int, keyLength);
    QFETCH(int, ivLength);
    QFETCH(bool, encodeEmpty);

    QAESEncryption aes(level, mode, QAESEncryption::ISO);
    const QByteArray data(dataLength, 'd');
    const QByteArray key(keyLength, 'k');
    const QByteArray iv(ivLength, 'i');
    QCOMPARE(aes.decode(data, key, iv), QByteArray());
    // Only emptiness is compared, since the bytes of a successful encode are covered by the other
    // tests. An empty result is not proof of failure by itself: with ISO an empty text also
    // encodes to nothing.
    QCOMPARE(aes.encode(data, key, iv).isEmpty(), encodeEmpty);
}

void TestAesEncryption::roundTripOfUnalignedText_data()
{
    QTest::addColumn<Aes>("level");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Padding>("padding");

    const char *levels[] = { "128", "192", "256" };
    const char *modes[] = { "ECB", "CBC", "CFB", "OFB" };
    const char *paddings[] = { "zero", "pkcs7", "iso" };
    // The casts rely on each enum counting from 0 in the order of the names above. The loops give
    // 3 * 4 * 3 = 36 rows.
    for (int l = 0; l < 3; ++l)
        for (int m = 0; m < 4; ++m)
            for (int p = 0; p < 3; ++p)
                QTest::addRow("%s %s %s", levels[l], modes[m], paddings[p])
                    << Aes(l) << Mode(m) << Padding(p);
}

// A 15-byte text, as the kept credentials are: the padding makes one block
// and comes off again (ISO adds the single byte 0x80).
void TestAesEncryption::roundTripOfUnalignedText()
{
    QFETCH(Aes, level);
    QFETCH(Mode, mode);
    QFETCH(Padding, padding);

    // Level 0, 1 or 2 gives 16, 24 or 32 bytes. The literal below is exactly 32 characters long,
    // so left() can supply each of these.
    const int keyLength = 16 + 8 * int(level);
    const QByteArray key = QByteArray("a key of any bytes, 32 of them..").left(keyLength);
    const QByteArray iv("sixteen byte iv!");
    const QByteArray text("zoe@studio.ex:p");
    QAESEncryption aes(level, mode, padding);
    const QByteArray cipher = aes.encode(text, key, iv);
    QCOMPARE(cipher.size(), 16);
    // Catches an encode that merely pads and returns the text as it came.
    QVERIFY(!cipher.startsWith(text.left(8)));
    const QByteArray plain = aes.decode(cipher, key, iv);
    // decode returns the full block, so the padding byte at index 15 has to be left out of the
    // comparison.
    QCOMPARE(plain.left(15), text);
    if (padding == QAESEncryption::ISO)
        QCOMPARE(quint8(plain.at(15)), quint8(0x80));
    // For ZERO this works because the text does not itself end in a zero byte.
    QCOMPARE(aes.removePadding(plain), text);
    // The other key of the same length deciphers without notice, to other bytes.
    QByteArray otherKey = key;
    // Flipping one bit keeps the length valid, so decode accepts the key. The first byte 'a',
    // 0x61, becomes 0x60.
    otherKey[0] = char(otherKey.at(0) ^ 1);
    const QByteArray wrong = aes.decode(cipher, otherKey, iv);
    // These modes carry no check value, so a wrong key yields a full block of other bytes, not an
    // empty result. A caller has to judge the deciphered content itself.
    QCOMPARE(wrong.size(), 16);
    QVERIFY(wrong.left(15) != text);
}

void TestAesEncryption::hexText()
{
    const QByteArray bytes = hex("00ff10ab7f");
    // The second argument counts bytes, not hex digits: 2 gives the four digits 00ff. A leading
    // zero byte keeps both its digits, letters are lower case, and -1 takes the whole array.
    QCOMPARE(QAESEncryption::toHexText(bytes, 5), QStringLiteral("00ff10ab7f"));
    QCOMPARE(QAESEncryption::toHexText(bytes, 2), QStringLiteral("00ff"));
    QCOMPARE(QAESEncryption::toHexText(bytes, -1), QStringLiteral("00ff10ab7f"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAesEncryption)
#include "tst_aesencryption.moc"
