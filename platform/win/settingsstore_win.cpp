// The settings store on Windows: Qt's native settings, which read the user's key first and
// fall back to the organisation's and then to the machine's keys. In the 64-bit view, where
// the configuration is imported, also when a 32-bit build runs on a 64-bit Windows.

#include "platform/settingsstore.h"
#include "platform/win/winpaths.h"

#include <QSettings>

namespace {

const char *const Organization = "Tarvik-Olm";
const char *const Application = "KVx Firmware";

// One key of the fallback order: Qt's settings of that scope and application (none: the
// organisation's key, "OrganizationDefaults"), and the key itself.
struct Place
{
    QSettings::Scope scope;
    const char *application;
    HKEY root;
    const char *rootName;
    const char *path;
};

const Place Places[] = {
    {QSettings::UserScope, Application, HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "Software\\Tarvik-Olm\\KVx Firmware"},
    {QSettings::UserScope, "", HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "Software\\Tarvik-Olm\\OrganizationDefaults"},
    {QSettings::SystemScope, Application, HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "Software\\Tarvik-Olm\\KVx Firmware"},
    {QSettings::SystemScope, "", HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "Software\\Tarvik-Olm\\OrganizationDefaults"}};

// Removes the value name from the key at place; the system's reason when it cannot.
Result<> removeValue(const Place &place, const std::wstring &name)
{
    HKEY key = nullptr;
    const std::wstring path = QString::fromLatin1(place.path).toStdWString();
    LONG status = RegOpenKeyExW(place.root, path.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key);
    if (status == ERROR_SUCCESS) {
        status = RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
    }
    if (status == ERROR_SUCCESS)
        return {};
    SetLastError(DWORD(status));
    return Failure{host::lastErrorText()};
}

} // namespace

QString SettingsStore::value(const QString &key) const
{
    const QSettings settings(QSettings::Registry64Format, QSettings::UserScope, Organization, Application);
    return settings.value(key, QString()).toString();
}

Result<> SettingsStore::remove(const QString &key)
{
    // Taken from the first key that holds it, as the read above falls back.
    for (const Place &place : Places) {
        QSettings settings(QSettings::Registry64Format, place.scope, Organization, place.application);
        settings.setFallbacksEnabled(false);
        if (!settings.contains(key))
            continue;
        const std::string where = std::string(place.rootName) + "\\" + place.path;
        if (const auto removed = removeValue(place, key.toStdWString()); !removed)
            return Failure{where + " cannot be written: " + removed.failure().reason};
        return {};
    }
    return {};
}
