// The settings store of the simulated host: the same keys Qt's native settings use on
// Windows, read from the simulated hives.

#include "platform/settingsstore.h"
#include "platform/sim/simhives.h"

namespace {

const char *const ApplicationKey = "Software\\Tarvik-Olm\\KVx Firmware";
const char *const OrganizationKey = "Software\\Tarvik-Olm\\OrganizationDefaults";
const char *const UserHive = "HKEY_CURRENT_USER";

} // namespace

QString SettingsStore::value(const QString &key) const
{
    const std::string name = key.toStdString();
    for (const char *rootName : {UserHive, "HKEY_LOCAL_MACHINE"}) {
        const auto hive = sim::loadHive(rootName);
        if (!hive)
            continue;
        for (const char *path : {ApplicationKey, OrganizationKey}) {
            if (const auto text = hive->stringValue(path, name))
                return QString::fromLatin1(text->data(), qsizetype(text->size()));
            if (const auto number = hive->dwordValue(path, name))
                return QString::number(*number);
        }
    }
    return QString();
}

bool SettingsStore::remove(const QString &key)
{
    regedit4::Operation removal;
    removal.kind = regedit4::Operation::DeleteValue;
    removal.root = UserHive;
    removal.key = ApplicationKey;
    removal.name = key.toStdString();
    const auto updated = sim::updateHive(UserHive, {removal});
    return updated && *updated == sim::HiveUpdate::Updated;
}
