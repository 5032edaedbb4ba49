/*
 * Repeats partial writes until every byte is taken or one call takes none; the descriptor overload
 * supplies the C runtime's write to that loop and turns a short count into a Failure.
 */
#include "platform/wholewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace platform {

std::size_t writeWhole(const char *data, std::size_t size, const WriteSome &writeSome)
{
    std::size_t done = 0;
    while (done < size) {
        const std::int64_t written = writeSome(data + done, size - done);
        // Zero stops the loop too, since a device that takes nothing would otherwise be asked
        // forever.
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    return done;
}

Result<> writeWhole(int fileDescriptor, const std::string &bytes, const char *tookNoMore)
{
    // The C runtime of Windows counts in an unsigned int: a larger rest goes in pieces.
    constexpr std::size_t LargestPiece = std::size_t(1) << 30;
    int error = 0;
    const std::size_t written = writeWhole(bytes.data(), bytes.size(), [&](const char *data, std::size_t size) {
        for (;;) {
            const auto taken = ::write(fileDescriptor, data, static_cast<unsigned>(std::min(size, LargestPiece)));
            if (taken >= 0 || errno != EINTR) {
                // Kept at once, before another call can change errno; a write of zero leaves 0,
                // which selects tookNoMore below.
                error = taken < 0 ? errno : 0;
                return static_cast<std::int64_t>(taken);
            }
        }
    });
    // Empty bytes succeed without any write: 0 of 0.
    if (written == bytes.size())
        return {};
    return Failure{error != 0 ? std::strerror(error) : tookNoMore};
}

} // namespace platform
