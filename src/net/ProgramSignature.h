#pragma once

#include "HttpService.h"

#include <QByteArray>

// The signature a published program file carries. The file is the program's
// bytes followed by a block: the magic "BRELVIKSIG1", then the Ed25519
// signature (64 bytes) of the SHA-256 digest of the program's bytes. Only a
// file whose block verifies against the public key built into the program is
// taken. The block stays on the file (a program runs with bytes after its
// end), so that the launcher checks the waiting new version once more, the
// same way, before it takes the installed program's place.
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
    // `publicKey` over the bytes before the block; those bytes go to `program`
    // when given. False (and `program` untouched) otherwise, also for a key
    // that is not a 32-byte key.
    static bool verify(const QByteArray &body, const QByteArray &publicKey,
                       QByteArray *program = nullptr);

    // True when `path` is a regular file (not a link, nor anything else)
    // whose bytes verify against `publicKey` as a download's body does.
    static bool verifyFile(const QString &path, const QByteArray &publicKey = releaseKey());

    // The network service's verifier for `publicKey`: accepts a signed body
    // as it came, block and all.
    static HttpService::ProgramVerifier verifier(const QByteArray &publicKey = releaseKey());
};
