#pragma once

namespace core {

// winVersion: the configuration and the embedded analyzer differ between Windows 7 and the
// Windows versions before it.
enum class WindowsVersion : int {
    NotProbed = -1, // no analysis or commit has asked yet
    Older = 0,
    Windows7 = 1,
};

} // namespace core
