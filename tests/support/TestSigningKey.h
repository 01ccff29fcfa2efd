#pragma once

#include "ProgramSignature.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <openssl/evp.h>

// An Ed25519 key pair of the tests' own, made afresh for each object, that
// signs program files as a release would be signed. Link OpenSSL::Crypto.
class TestSigningKey
{
public:
    TestSigningKey()
    {
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        if (context && EVP_PKEY_keygen_init(context) == 1)
            EVP_PKEY_keygen(context, &m_key);
        EVP_PKEY_CTX_free(context);
    }
    ~TestSigningKey() { EVP_PKEY_free(m_key); }
    TestSigningKey(const TestSigningKey &) = delete;
    TestSigningKey &operator=(const TestSigningKey &) = delete;

    // The raw 32-byte public key.
    QByteArray publicKey() const
    {
        QByteArray key(ProgramSignature::PublicKeySize, '\0');
        size_t length = size_t(key.size());
        if (!m_key
            || EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(key.data()), &length) != 1)
            return QByteArray();
        key.truncate(int(length));
        return key;
    }

    // The Ed25519 signature of the SHA-256 digest of `program`.
    QByteArray signature(const QByteArray &program) const
    {
        const QByteArray digest = QCryptographicHash::hash(program, QCryptographicHash::Sha256);
        QByteArray signature(ProgramSignature::SignatureSize, '\0');
        size_t length = size_t(signature.size());
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        const bool ok = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) == 1
            && EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                              reinterpret_cast<const unsigned char *>(digest.constData()), digest.size())
                == 1;
        EVP_MD_CTX_free(context);
        return ok ? signature : QByteArray();
    }

    // `program` followed by its signature block.
    QByteArray signedBody(const QByteArray &program) const
    {
        return program + ProgramSignature::magic() + signature(program);
    }

private:
    EVP_PKEY *m_key = nullptr;
};
