// The settings store on Windows: Qt's native settings, which read the user's key first and
// fall back to the organisation's and then to the machine's keys. In the 64-bit view, where
// the configuration is imported, also when a 32-bit build runs on a 64-bit Windows.

#include "platform/settingsstore.h"

#include <QSettings>

namespace {

const char *const Organization = "Tarvik-Olm";
const char *const Application = "KVx Firmware";

} // namespace

QString SettingsStore::value(const QString &key) const
{
    const QSettings settings(QSettings::Registry64Format, QSettings::UserScope, Organization, Application);
    return settings.value(key, QString()).toString();
}

bool SettingsStore::remove(const QString &key)
{
    QSettings settings(QSettings::Registry64Format, QSettings::UserScope, Organization, Application);
    settings.remove(key);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
