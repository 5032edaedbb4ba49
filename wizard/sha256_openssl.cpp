// SHA-256 by OpenSSL's libcrypto where the system has it, by Qt where it has not. The library
// is loaded when the first stick is hashed, not with the program: linked in, it made every
// start of the dialog load it (about 1.5 MB more memory and a slower start-up).

#include "sha256.h"

#include <QCryptographicHash>
#include <QLibrary>

#include <openssl/evp.h>

namespace {

// The functions of libcrypto's digest interface that hashing needs, or none.
struct Crypto
{
    decltype(&EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;

    bool loaded() const { return contextNew && contextFree && sha256 && init && update && final; }
};

template <typename Function>
void resolve(QLibrary &library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
}

const Crypto &crypto()
{
    static const Crypto functions = [] {
        Crypto found;
        // OpenSSL 3, whose digest interface this is; the library stays loaded.
        QLibrary library(QStringLiteral("crypto"), 3);
        if (!library.load())
            return found;
        resolve(library, "EVP_MD_CTX_new", found.contextNew);
        resolve(library, "EVP_MD_CTX_free", found.contextFree);
        resolve(library, "EVP_sha256", found.sha256);
        resolve(library, "EVP_DigestInit_ex", found.init);
        resolve(library, "EVP_DigestUpdate", found.update);
        resolve(library, "EVP_DigestFinal_ex", found.final);
        return found.loaded() ? found : Crypto();
    }();
    return functions;
}

} // namespace

struct Sha256::State
{
    EVP_MD_CTX *context = nullptr; // null while Qt hashes
    bool ok = true;
    QCryptographicHash qtHash{QCryptographicHash::Sha256};
};

Sha256::Sha256() : state(new State)
{
    const Crypto &openSsl = crypto();
    if (!openSsl.loaded())
        return;
    state->context = openSsl.contextNew();
    if (state->context && !openSsl.init(state->context, openSsl.sha256(), nullptr)) {
        openSsl.contextFree(state->context);
        state->context = nullptr;
    }
}

Sha256::~Sha256()
{
    if (state->context)
        crypto().contextFree(state->context);
}

void Sha256::addData(const char *data, qint64 size)
{
    if (state->context)
        state->ok = state->ok && crypto().update(state->context, data, size_t(size));
    else
        state->qtHash.addData(QByteArray::fromRawData(data, int(size)));
}

QByteArray Sha256::result()
{
    if (!state->context)
        return state->qtHash.result();
    QByteArray digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    state->ok = state->ok
        && crypto().final(state->context, reinterpret_cast<unsigned char *>(digest.data()), &length);
    if (!state->ok)
        return {};
    digest.truncate(int(length));
    return digest;
}
