/*
 * Hashes a byte array already in memory in one call.
 */
#include "sha256.h"

QByteArray Sha256::of(const QByteArray &data)
{
    Sha256 hash;
    hash.addData(data.constData(), data.size());
    return hash.result();
}
