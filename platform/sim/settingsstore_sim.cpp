// The settings store of the simulated host: the same keys Qt's native settings use on
// Windows, read from the simulated hives.

#include "../settingsstore.h"
#include "simhives.h"

namespace {

const char *const ApplicationKey = "Software\\Tarvik-Olm\\KVx Firmware";
const char *const OrganizationKey = "Software\\Tarvik-Olm\\OrganizationDefaults";
const char *const UserHive = "HKEY_CURRENT_USER";

} // namespace

QString SettingsStore::value(const QString &key) const
{
    const std::string name = key.toStdString();
    for (const char *rootName : {UserHive, "HKEY_LOCAL_MACHINE"}) {
        const sim::LoadedHive loaded = sim::loadHive(rootName);
        if (!loaded.readable)
            continue;
        for (const char *path : {ApplicationKey, OrganizationKey}) {
            if (const auto text = loaded.hive.stringValue(path, name))
                return QString::fromLatin1(text->data(), qsizetype(text->size()));
            if (const auto number = loaded.hive.dwordValue(path, name))
                return QString::number(*number);
        }
    }
    return QString();
}

bool SettingsStore::remove(const QString &key)
{
    sim::LoadedHive loaded = sim::loadHive(UserHive);
    if (!loaded.replaceable)
        return false;
    if (!loaded.hive.removeValue(ApplicationKey, key.toStdString()))
        return true;
    return sim::saveHive(UserHive, loaded.hive);
}
