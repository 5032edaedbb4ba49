#pragma once

// SHA-256 of what the wizard writes onto a stick, to compare a copy read back from the medium
// with the bytes read from its source. Hashing runs over every byte twice per stick, so its
// speed is the speed of a verified creation: on Linux OpenSSL's libcrypto hashes where the
// system has it (with the processor's SHA instructions where it has them, about ten times
// Qt's portable code); elsewhere Qt's QCryptographicHash does.

#include <QByteArray>

#include <memory>

class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(const char *data, qint64 size);
    // The 32-byte digest of everything added, taken once after the last addData; empty when
    // the hash could not be computed, which matches no copy.
    QByteArray result();

    static QByteArray of(const QByteArray &data);

private:
    struct State;
    std::unique_ptr<State> state;
};
