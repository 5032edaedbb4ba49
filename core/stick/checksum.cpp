#include "core/stick/checksum.h"

// xxHash compiled into this file alone: both programs carry it, none loads or links a library.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace core {

// XXH3's state asks for 64-byte alignment, which new gives it; the value-initialised state is
// what XXH3_INITSTATE leaves before the first reset.
struct Checksum::State
{
    XXH3_state_t xxh3;
};

Checksum::Checksum() : state(new State())
{
    XXH3_128bits_reset(&state->xxh3);
}

Checksum::~Checksum() = default;

void Checksum::addData(const char *data, qint64 size)
{
    // Fails only for a null pointer with a length, which no caller passes.
    XXH3_128bits_update(&state->xxh3, data, size_t(size));
}

QByteArray Checksum::result() const
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(&state->xxh3));
    return QByteArray(reinterpret_cast<const char *>(canonical.digest), int(sizeof canonical.digest));
}

QByteArray Checksum::of(const QByteArray &data)
{
    Checksum checksum;
    checksum.addData(data.constData(), data.size());
    return checksum.result();
}

} // namespace core
