#pragma once

// A 32-bit program on a 64-bit Windows is shown the 32-bit system folder, SysWOW64, under the
// name system32. Windows' own programs and a 64-bit program see the real one, where the maker's
// files are; a 32-bit program reaches it as "Sysnative" (Windows Vista onwards), and what it
// writes below system32 lands in SysWOW64.

#include <cstddef>
#include <string>

namespace platform {

// The path with its folder "<systemRoot>\system32" named `name`; any other path as it is.
// Windows compares the names without regard to case and takes "/" for "\\" (Qt's paths have
// "/").
inline std::string renamedSystemFolder(const std::string &windowsPath, const std::string &systemRoot,
                                       const char *name)
{
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    const auto sameName = [&](const std::string &a, const std::string &b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
            if (lower(a[i]) != lower(b[i]) && !(isSeparator(a[i]) && isSeparator(b[i])))
                return false;
        }
        return true;
    };
    const std::string folder = systemRoot + "\\system32";
    if (systemRoot.empty() || windowsPath.size() < folder.size()
        || !sameName(windowsPath.substr(0, folder.size()), folder)
        || (windowsPath.size() > folder.size() && !isSeparator(windowsPath[folder.size()]))) {
        return windowsPath;
    }
    return windowsPath.substr(0, systemRoot.size() + 1) + name + windowsPath.substr(folder.size());
}

// Where a 32-bit program on a 64-bit Windows reads the real system folder.
inline std::string sysnativePath(const std::string &windowsPath, const std::string &systemRoot)
{
    return renamedSystemFolder(windowsPath, systemRoot, "Sysnative");
}

// Where a file that a 32-bit program on a 64-bit Windows wrote below system32 is for a native
// program.
inline std::string syswow64Path(const std::string &windowsPath, const std::string &systemRoot)
{
    return renamedSystemFolder(windowsPath, systemRoot, "SysWOW64");
}

} // namespace platform
