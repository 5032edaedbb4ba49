// The settings store on Windows: the user's key first, then the organisation's, then the same
// keys of the machine. In the 64-bit view, where the configuration is imported, also when a
// 32-bit build runs on a 64-bit Windows. A read only opens keys for querying: it never makes a
// key (a check of a host computer must leave its registry as it was).

#include "platform/settingsstore.h"
#include "platform/win/winpaths.h"

#include <cstring>
#include <optional>
#include <vector>

namespace {

// One key of the fallback order.
struct Place
{
    HKEY root;
    const char *rootName;
    const wchar_t *path;
};

const Place Places[] = {{HKEY_CURRENT_USER, "HKEY_CURRENT_USER", L"Software\\Tarvik-Olm\\KVx Firmware"},
                        {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", L"Software\\Tarvik-Olm\\OrganizationDefaults"},
                        {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", L"Software\\Tarvik-Olm\\KVx Firmware"},
                        {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", L"Software\\Tarvik-Olm\\OrganizationDefaults"}};

// The value name at place, as text (a string, or a number in decimals; another kind of value
// reads as empty); nothing when the key or the value is not there.
std::optional<QString> readValue(const Place &place, const std::wstring &name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(place.root, place.path, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, size = 0;
    LONG status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data;
    bool read = false;
    // The value may grow between two queries: asked again, a few times, with the size it then has.
    for (int attempt = 0; status == ERROR_SUCCESS && !read && attempt < 3; ++attempt) {
        data.assign(size + sizeof(wchar_t), 0);
        DWORD got = DWORD(data.size());
        status = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &got);
        read = status == ERROR_SUCCESS;
        if (status == ERROR_MORE_DATA)
            status = ERROR_SUCCESS;
        size = got;
    }
    RegCloseKey(key);
    if (!read)
        return std::nullopt;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // Not always NUL-terminated: the text ends at the size read or at its first NUL.
        const auto *text = reinterpret_cast<const wchar_t *>(data.data());
        std::size_t length = size / sizeof(wchar_t);
        for (std::size_t i = 0; i < length; ++i)
            if (text[i] == L'\0')
                length = i;
        return QString::fromWCharArray(text, int(length));
    }
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, data.data(), sizeof number);
        return QString::number(number);
    }
    return QString();
}

// Removes the value name from the key at place; the system's reason when it cannot.
Result<> removeValue(const Place &place, const std::wstring &name)
{
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(place.root, place.path, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key);
    if (status == ERROR_SUCCESS) {
        status = RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
    }
    if (status == ERROR_SUCCESS)
        return {};
    SetLastError(DWORD(status));
    return platform::lastFailure();
}

} // namespace

QString SettingsStore::value(const QString &key) const
{
    for (const Place &place : Places)
        if (std::optional<QString> found = readValue(place, key.toStdWString()))
            return *found;
    return QString();
}

Result<> SettingsStore::remove(const QString &key)
{
    // Taken from the first key that holds it, as the read above falls back.
    for (const Place &place : Places) {
        if (!readValue(place, key.toStdWString()))
            continue;
        const std::string where = std::string(place.rootName) + "\\"
                                  + QString::fromWCharArray(place.path).toStdString();
        if (const auto removed = removeValue(place, key.toStdWString()); !removed)
            return Failure{where + " cannot be written: " + removed.failure().reason};
        return {};
    }
    return {};
}
