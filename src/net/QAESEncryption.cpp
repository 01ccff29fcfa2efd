/*
 * Encrypts and decrypts byte arrays with AES through OpenSSL, and does the padding and the key
 * expansion in its own code. The constructor turns the level into the key and schedule sizes that
 * the other methods rely on. Encoding checks the arguments, pads the text and runs crypt();
 * decoding checks them, runs crypt() the other way and leaves the padding on, so a caller follows
 * it with removePadding(). The static forms build a temporary object for one call. The expanded
 * key is only a result for callers: crypt() passes the raw key to EVP, which makes its own
 * schedule.
 */
#include "QAESEncryption.h"

#include <openssl/evp.h>

#include <memory>

namespace {

// The FIPS-197 S-box, for the key expansion (the blocks themselves go
// through EVP).
const quint8 sbox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

// Round constants; index j serves the key word Nk × j (index 0 is unused).
const quint8 rcon[14] = { 0x8d, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20,
                          0x40, 0x80, 0x1b, 0x36, 0x6c, 0xd8, 0xab };

// Picks the EVP cipher for a level and mode. A value outside either enum leaves the switches and
// reaches the null at the end, which crypt() turns into an empty result.
const EVP_CIPHER *evpCipher(QAESEncryption::Aes level, QAESEncryption::Mode mode)
{
    switch (level) {
    case QAESEncryption::AES_128:
        switch (mode) {
        case QAESEncryption::ECB: return EVP_aes_128_ecb();
        case QAESEncryption::CBC: return EVP_aes_128_cbc();
        case QAESEncryption::CFB: return EVP_aes_128_cfb128();
        case QAESEncryption::OFB: return EVP_aes_128_ofb();
        }
        break;
    case QAESEncryption::AES_192:
        switch (mode) {
        case QAESEncryption::ECB: return EVP_aes_192_ecb();
        case QAESEncryption::CBC: return EVP_aes_192_cbc();
        case QAESEncryption::CFB: return EVP_aes_192_cfb128();
        case QAESEncryption::OFB: return EVP_aes_192_ofb();
        }
        break;
    case QAESEncryption::AES_256:
        switch (mode) {
        case QAESEncryption::ECB: return EVP_aes_256_ecb();
        case QAESEncryption::CBC: return EVP_aes_256_cbc();
        case QAESEncryption::CFB: return EVP_aes_256_cfb128();
        case QAESEncryption::OFB: return EVP_aes_256_ofb();
        }
        break;
    }
    return nullptr;
}

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

const uchar *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uchar *>(data.constData());
}

} // namespace

QAESEncryption::QAESEncryption(Aes level, Mode mode, Padding padding)
    : QObject(nullptr)
    , m_level(level)
    , m_mode(mode)
    , m_padding(padding)
{
    // Nk (key words) and Nr (rounds) fix both lengths below. AES-128 gives 4 × 4 = 16 key bytes
    // and 16 × 11 = 176 bytes of round keys; AES-256 gives 32 and 240.
    switch (level) {
    case AES_128:
        m_nk = 4;
        m_nr = 10;
        break;
    case AES_192:
        m_nk = 6;
        m_nr = 12;
        break;
    case AES_256:
    default:
        m_nk = 8;
        m_nr = 14;
        break;
    }
    m_keyLen = 4 * m_nk;
    m_expandedKey = m_blocklen * (m_nr + 1);
}

QByteArray QAESEncryption::encryptWith(Aes level, Mode mode, const QByteArray &rawText,
                                       const QByteArray &key, const QByteArray &iv,
                                       Padding padding)
{
    return QAESEncryption(level, mode, padding).encode(rawText, key, iv);
}

QByteArray QAESEncryption::decryptWith(Aes level, Mode mode, const QByteArray &rawText,
                                       const QByteArray &key, const QByteArray &iv,
                                       Padding padding)
{
    return QAESEncryption(level, mode, padding).decode(rawText, key, iv);
}

QByteArray QAESEncryption::expandKeyWith(Aes level, Mode mode, const QByteArray &key)
{
    return QAESEncryption(level, mode).expandKey(key);
}

QByteArray QAESEncryption::removePaddingOf(const QByteArray &rawText, Padding padding)
{
    // The level and mode play no part in the padding.
    return QAESEncryption(AES_128, ECB, padding).removePadding(rawText);
}

QByteArray QAESEncryption::expandKey(const QByteArray &key) const
{
    if (key.size() != m_keyLen)
        return QByteArray();
    QByteArray expanded(m_expandedKey, '\0');
    auto *w = reinterpret_cast<quint8 *>(expanded.data());
    const quint8 *k = bytes(key);
    // The schedule starts with the key itself, as its first Nk words.
    for (int i = 0; i < m_keyLen; ++i)
        w[i] = k[i];

    // Each further word is the word Nk places back XORed with the previous word, which is
    // transformed first at certain positions. For AES-128 there are 4 × 11 = 44 words, so i runs
    // from 4 to 43 and i / Nk reaches 10, within the rcon table.
    const int words = m_nb * (m_nr + 1);
    for (int i = m_nk; i < words; ++i) {
        quint8 temp[4] = { w[4 * (i - 1)], w[4 * (i - 1) + 1], w[4 * (i - 1) + 2],
                           w[4 * (i - 1) + 3] };
        if (i % m_nk == 0) {
            // RotWord, SubWord, then the round constant on the first byte.
            const quint8 first = temp[0];
            // The old first byte is kept in `first` because this line overwrites it before the
            // last byte of the rotated word needs it.
            temp[0] = quint8(sbox[temp[1]] ^ rcon[i / m_nk]);
            temp[1] = sbox[temp[2]];
            temp[2] = sbox[temp[3]];
            temp[3] = sbox[first];
        } else if (m_nk > 6 && i % m_nk == 4) {
            // Only AES-256 has this extra SubWord, halfway through each group of eight words, with
            // no rotation and no round constant.
            for (quint8 &b : temp)
                b = sbox[b];
        }
        for (int j = 0; j < 4; ++j)
            w[4 * i + j] = quint8(w[4 * (i - m_nk) + j] ^ temp[j]);
    }
    return expanded;
}

QByteArray QAESEncryption::paddingFor(int length) const
{
    // The outer remainder turns a full block into 0 for an aligned text: length 20 gives (16 - 4)
    // % 16 = 12, and length 32 gives 16 % 16 = 0.
    int n = (m_blocklen - length % m_blocklen) % m_blocklen;
    switch (m_padding) {
    case ZERO:
        return QByteArray(n, '\0');
    case PKCS7:
        // An aligned text still gets 16 bytes of value 16, so the last byte of a padded text is
        // always a count to remove.
        if (n == 0)
            n = m_blocklen;
        return QByteArray(n, char(n));
    case ISO:
        if (n == 0)
            return QByteArray();
        // The marker takes one of the n bytes: for n = 12 it is followed by 11 zeros.
        return QByteArray(1, char(0x80)) + QByteArray(n - 1, '\0');
    }
    return QByteArray();
}

bool QAESEncryption::argumentsFit(const QByteArray &key, const QByteArray &iv) const
{
    // ECB uses no IV, so one of any length is accepted there and ignored by crypt().
    if (m_mode != ECB && iv.size() != m_blocklen)
        return false;
    return key.size() == m_keyLen;
}

QByteArray QAESEncryption::crypt(const QByteArray &text, const QByteArray &key,
                                 const QByteArray &iv, bool encrypt) const
{
    // ZERO and ISO add nothing to an empty text, so encoding it gives an empty result; PKCS7 has
    // already made 16 bytes of it by this point.
    if (text.isEmpty())
        return QByteArray();
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    const EVP_CIPHER *cipher = evpCipher(m_level, m_mode);
    if (!context || !cipher)
        return QByteArray();
    const uchar *ivBytes = m_mode == ECB ? nullptr : bytes(iv);
    if (EVP_CipherInit_ex(context.get(), cipher, nullptr, bytes(key), ivBytes, encrypt ? 1 : 0) != 1)
        return QByteArray();
    // The text is already whole blocks; this class pads it itself.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);

    // EVP asks for room for one block beyond the input in an update. The spare block is cut off
    // again by the truncate below.
    QByteArray out(text.size() + m_blocklen, '\0');
    auto *outBytes = reinterpret_cast<uchar *>(out.data());
    int written = 0;
    if (EVP_CipherUpdate(context.get(), outBytes, &written, bytes(text), text.size()) != 1)
        return QByteArray();
    int last = 0;
    // The final step writes behind what the update wrote. With padding off, ECB and CBC fail here
    // if a partial block is left over, which is why both callers pass whole blocks.
    if (EVP_CipherFinal_ex(context.get(), outBytes + written, &last) != 1)
        return QByteArray();
    out.truncate(written + last);
    return out;
}

QByteArray QAESEncryption::encode(const QByteArray &rawText, const QByteArray &key,
                                  const QByteArray &iv)
{
    if (!argumentsFit(key, iv))
        return QByteArray();
    // The text is padded in CFB and OFB too, although those modes could take any length. This
    // keeps each ciphertext a multiple of 16, as decode() requires.
    return crypt(rawText + paddingFor(rawText.size()), key, iv, true);
}

QByteArray QAESEncryption::decode(const QByteArray &rawText, const QByteArray &key,
                                  const QByteArray &iv)
{
    if (!argumentsFit(key, iv) || rawText.size() % m_blocklen != 0)
        return QByteArray();
    return crypt(rawText, key, iv, false);
}

QByteArray QAESEncryption::removePadding(const QByteArray &rawText) const
{
    if (rawText.isEmpty())
        return rawText;
    QByteArray text = rawText;
    switch (m_padding) {
    case ZERO: {
        int end = text.size();
        // ZERO padding has no marker for its start, so zero bytes that end the text itself are
        // removed with it.
        while (end > 0 && text.at(end - 1) == '\0')
            --end;
        text.truncate(end);
        break;
    }
    case PKCS7: {
        // The count is read as a signed byte, so 0x80 and above become negative. Like 0 or a count
        // longer than the text, they leave the text unchanged.
        const int n = qint8(text.at(text.size() - 1));
        if (n >= 1 && n <= text.size())
            text.chop(n);
        break;
    }
    case ISO: {
        int last = text.size() - 1;
        // Walks back over the zeros to the marker: 61 80 00 00 stops at index 1 and is cut to 61.
        // When the byte found is not 0x80, nothing is cut and the zeros stay.
        while (last >= 0 && text.at(last) == '\0')
            --last;
        if (last >= 0 && quint8(text.at(last)) == 0x80)
            text.truncate(last);
        break;
    }
    }
    return text;
}

QString QAESEncryption::toHexText(const QByteArray &bytes, int count)
{
    const QByteArray part = count < 0 ? bytes : bytes.left(count);
    return QString::fromLatin1(part.toHex());
}
