// The settings store on Windows: Qt's native settings, which read the user's key first and
// fall back to the organisation's and then to the machine's keys.

#include "platform/settingsstore.h"

#include <QSettings>

namespace {

const char *const Organization = "Tarvik-Olm";
const char *const Application = "KVx Firmware";

} // namespace

QString SettingsStore::value(const QString &key) const
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Organization, Application);
    return settings.value(key, QString()).toString();
}

bool SettingsStore::remove(const QString &key)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Organization, Application);
    settings.remove(key);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
