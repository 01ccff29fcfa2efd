#pragma once

#include "HttpService.h"

#include <QByteArray>

// The signature a published program file carries. The file is the program's
// bytes followed by a block: the magic "BRELVIKSIG1", then the Ed25519
// signature (64 bytes) of the SHA-256 digest of the program's bytes. Only a
// file whose block verifies against the public key built into the program is
// taken, and only the program's bytes (without the block) are handed on.
class ProgramSignature
{
public:
    static QByteArray magic();
    static constexpr int SignatureSize = 64;
    static constexpr int PublicKeySize = 32;

    // The release key built into the program (the raw 32-byte Ed25519 public
    // key). Empty while no release key exists: then no download is taken.
    static QByteArray releaseKey();

    // True when `body` ends in a block whose signature verifies against
    // `publicKey` over the bytes before the block; those bytes go to `program`.
    // False (and `program` untouched) otherwise, also for a key that is not
    // a 32-byte key.
    static bool verify(const QByteArray &body, const QByteArray &publicKey, QByteArray *program);

    // The network service's verifier for `publicKey`: accepts a signed body
    // and leaves only the program's bytes in it.
    static HttpService::ProgramVerifier verifier(const QByteArray &publicKey = releaseKey());
};
