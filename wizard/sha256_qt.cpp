// SHA-256 by Qt, for builds without OpenSSL (the Windows program).

#include "sha256.h"

#include <QCryptographicHash>

struct Sha256::State
{
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

Sha256::Sha256() : state(new State) {}

Sha256::~Sha256() = default;

void Sha256::addData(const char *data, qint64 size)
{
    state->hash.addData(QByteArray::fromRawData(data, int(size)));
}

QByteArray Sha256::result() { return state->hash.result(); }
