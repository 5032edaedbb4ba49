#pragma once

// The one loop by which every writer of a file writes its bytes whole. A write may stop short
// of what it was given, a full medium taking part of it, say: the rest is then written again,
// so that the error that stopped it (a full medium, a file too large, a failing medium) is the
// one told, not a count that came up short. Each writer tells what it was stopped by in its
// own device's words: the C runtime's, Qt's or the Windows API's.

#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// What a file's writer says where the medium took fewer bytes than it was given with no error to
// tell, and where the file written could not be flushed to the medium.
inline constexpr char MediumTookFewerBytes[] = "The medium took fewer bytes than were written.";
inline constexpr char NotWrittenThrough[] = "The file could not be written through to the medium.";

// Writes some of the size bytes at data, at the file's position (its end where it appends):
// how many it took, or zero or less where it took none, its device then telling why.
using WriteSome = std::function<std::int64_t(const char *data, std::size_t size)>;

// Writes the size bytes at data through writeSome, the rest again after a write that stopped
// short: how many were written, size when all were.
std::size_t writeWhole(const char *data, std::size_t size, const WriteSome &writeSome);

// Writes bytes whole at the position of fileDescriptor, a C runtime file descriptor, again after
// a signal interrupted a write. A Failure in the system's words, or tookNoMore where the medium
// took no more bytes without an error.
Result<> writeWhole(int fileDescriptor, const std::string &bytes, const char *tookNoMore);

} // namespace platform
