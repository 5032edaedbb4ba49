// SHA-256 by OpenSSL's libcrypto.

#include "sha256.h"

#include <openssl/evp.h>

struct Sha256::State
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    bool ok = false;
};

Sha256::Sha256() : state(new State)
{
    state->ok = state->context && EVP_DigestInit_ex(state->context.get(), EVP_sha256(), nullptr);
}

Sha256::~Sha256() = default;

void Sha256::addData(const char *data, qint64 size)
{
    state->ok = state->ok && EVP_DigestUpdate(state->context.get(), data, size_t(size));
}

QByteArray Sha256::result()
{
    QByteArray digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    state->ok = state->ok
        && EVP_DigestFinal_ex(state->context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length);
    if (!state->ok)
        return {};
    digest.truncate(int(length));
    return digest;
}

QByteArray Sha256::of(const QByteArray &data)
{
    Sha256 hash;
    hash.addData(data.constData(), data.size());
    return hash.result();
}
