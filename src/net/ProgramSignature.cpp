/*
 * Checks the signature block at the end of a program's bytes, for a body in memory, for a file on
 * disk, or through a callable given to the network service. All three ways end in verify(), which
 * cuts the body into program, magic and signature, hashes the program part and has OpenSSL test
 * the signature over that digest. No state is kept between calls.
 */
#include "ProgramSignature.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <limits>
#include <memory>

QByteArray ProgramSignature::magic()
{
    return QByteArrayLiteral("BRELVIKSIG1");
}

QByteArray ProgramSignature::releaseKey()
{
    // No release key has been made yet.
    return QByteArray();
}

bool ProgramSignature::verify(const QByteArray &body, const QByteArray &publicKey, QByteArray *program)
{
    const QByteArray mark = magic();
    const int blockSize = mark.size() + SignatureSize;
    // The block is 11 + 64 = 75 bytes. A shorter body is refused here, so programSize below cannot
    // be negative.
    if (publicKey.size() != PublicKeySize || body.size() < blockSize)
        return false;
    const int programSize = body.size() - blockSize;
    if (body.mid(programSize, mark.size()) != mark)
        return false;
    const QByteArray bytes = body.left(programSize);
    const QByteArray signature = body.right(SignatureSize);
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // EVP takes no digest type for Ed25519, hence the null; the signed message is the 32-byte
    // SHA-256 value itself.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 is a match; 0 and the negative error results both refuse the body.
    if (EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                         size_t(signature.size()),
                         reinterpret_cast<const unsigned char *>(digest.constData()),
                         size_t(digest.size()))
        != 1)
        return false;
    if (program)
        *program = bytes;
    return true;
}

bool ProgramSignature::verifyFile(const QString &path, const QByteArray &publicKey)
{
    // Without a key nothing verifies: the file is not even read.
    if (publicKey.size() != PublicKeySize)
        return false;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > std::numeric_limits<int>::max() - 1)
        return false;
    const QByteArray body = file.readAll();
    // A read that stops early gives fewer bytes than the file has and is refused.
    if (body.size() != file.size())
        return false;
    return verify(body, publicKey);
}

HttpService::ProgramVerifier ProgramSignature::verifier(const QByteArray &publicKey)
{
    // The key is captured by value, so the callable does not depend on the caller's copy.
    return [publicKey](const QByteArray &body) { return verify(body, publicKey); };
}
