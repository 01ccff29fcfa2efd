#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// AES (FIPS-197) in the ECB, CBC, CFB (128-bit feedback) and OFB modes, with
// three kinds of padding that this class adds and removes itself. The blocks
// go through OpenSSL's EVP ciphers with their own padding switched off.
//
// Bad arguments give an empty result, never an error: an IV that is not 16
// bytes long (in every mode but ECB), a key that is not the level's length,
// and for decode a ciphertext whose length is not a multiple of 16. A wrong
// key or IV of the right lengths deciphers to other bytes without notice.
class QAESEncryption : public QObject
{
    Q_OBJECT

public:
    enum Aes { AES_128 = 0, AES_192 = 1, AES_256 = 2 };
    enum Mode { ECB = 0, CBC = 1, CFB = 2, OFB = 3 };
    // ZERO: zero bytes up to the block; PKCS7: n bytes of value n, a whole
    // block on an aligned text; ISO: 0x80 then zeros, nothing on an aligned text.
    enum Padding { ZERO = 0, PKCS7 = 1, ISO = 2 };

    QAESEncryption(Aes level, Mode mode, Padding padding = ISO);

    static QByteArray encryptWith(Aes level, Mode mode, const QByteArray &rawText,
                                  const QByteArray &key, const QByteArray &iv = QByteArray(),
                                  Padding padding = ISO);
    static QByteArray decryptWith(Aes level, Mode mode, const QByteArray &rawText,
                                  const QByteArray &key, const QByteArray &iv = QByteArray(),
                                  Padding padding = ISO);
    static QByteArray expandKeyWith(Aes level, Mode mode, const QByteArray &key);
    static QByteArray removePaddingOf(const QByteArray &rawText, Padding padding = ISO);

    // The ciphertext of the padded text; its length is the padded length.
    QByteArray encode(const QByteArray &rawText, const QByteArray &key,
                      const QByteArray &iv = QByteArray());
    // The plaintext with its padding still attached (see removePadding).
    QByteArray decode(const QByteArray &rawText, const QByteArray &key,
                      const QByteArray &iv = QByteArray());
    // The text without the padding of this object's kind.
    QByteArray removePadding(const QByteArray &rawText) const;
    // FIPS-197 KeyExpansion: the round keys, 16 × (Nr + 1) bytes; empty for
    // a key that is not the level's length.
    QByteArray expandKey(const QByteArray &key) const;

    // The first `count` bytes (all of them for a negative count) as lower-case
    // hexadecimal text.
    static QString toHexText(const QByteArray &bytes, int count = -1);

private:
    // The padding bytes for a text of `length` bytes.
    QByteArray paddingFor(int length) const;
    bool argumentsFit(const QByteArray &key, const QByteArray &iv) const;
    // Runs the whole (already aligned) text through the EVP cipher of the
    // level and mode; empty on a library failure.
    QByteArray crypt(const QByteArray &text, const QByteArray &key, const QByteArray &iv,
                     bool encrypt) const;

    int m_nb = 4;
    int m_blocklen = 16;
    Aes m_level;
    Mode m_mode;
    int m_nk;
    int m_keyLen;
    int m_nr;
    int m_expandedKey;
    Padding m_padding;
};
