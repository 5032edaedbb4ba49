// The settings store of the simulated host: the same keys Qt's native settings use on
// Windows, read from the simulated hives.

#include "platform/settingsstore.h"
#include "platform/sim/simhives.h"

#include <optional>

namespace {

// One key of the fallback order.
struct Place
{
    const char *rootName;
    const char *path;
};

const Place Places[] = {{"HKEY_CURRENT_USER", "Software\\Tarvik-Olm\\KVx Firmware"},
                        {"HKEY_CURRENT_USER", "Software\\Tarvik-Olm\\OrganizationDefaults"},
                        {"HKEY_LOCAL_MACHINE", "Software\\Tarvik-Olm\\KVx Firmware"},
                        {"HKEY_LOCAL_MACHINE", "Software\\Tarvik-Olm\\OrganizationDefaults"}};

// The value a read finds, a string or a number, in hive at place.
std::optional<QString> valueAt(const regedit4::Hive &hive, const Place &place, const std::string &name)
{
    if (const auto text = hive.stringValue(place.path, name))
        return QString::fromLatin1(text->data(), qsizetype(text->size()));
    if (const auto number = hive.dwordValue(place.path, name))
        return QString::number(*number);
    return std::nullopt;
}

// Where a read takes the value from; nullopt when no key holds it. A hive that cannot be read
// holds nothing.
std::optional<Place> placeOf(const std::string &name, QString *value = nullptr)
{
    Result<regedit4::Hive> hive = Failure{"no hive is read yet"};
    for (const Place &place : Places) {
        if (!hive || hive->rootName() != place.rootName)
            hive = sim::loadHive(place.rootName);
        if (!hive)
            continue;
        if (const auto found = valueAt(*hive, place, name)) {
            if (value)
                *value = *found;
            return place;
        }
    }
    return std::nullopt;
}

} // namespace

QString SettingsStore::value(const QString &key) const
{
    QString value;
    placeOf(key.toStdString(), &value);
    return value;
}

Result<> SettingsStore::remove(const QString &key)
{
    const std::string name = key.toStdString();
    const auto place = placeOf(name);
    if (!place)
        return {};
    regedit4::Operation removal;
    removal.kind = regedit4::Operation::DeleteValue;
    removal.root = place->rootName;
    removal.key = std::string(place->path);
    removal.name = name;
    const std::string where = std::string(place->rootName) + "\\" + place->path;
    const auto updated = sim::updateHive(place->rootName, {removal});
    if (!updated)
        return Failure{where + " cannot be written: " + updated.failure().reason};
    const auto after = sim::loadHive(place->rootName);
    if (*updated != sim::HiveUpdate::Updated || !after || valueAt(*after, *place, name))
        return Failure{where + " cannot be written"};
    return {};
}
