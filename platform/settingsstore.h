#pragma once

#include "platform/result.h"

#include <QString>

// The tool's settings store: organisation "Tarvik-Olm", application "KVx Firmware".
// Reads fall back from the user's key to the organisation's, then to the same keys of the
// machine: HKCU\Software\Tarvik-Olm\KVx Firmware, HKCU\Software\Tarvik-Olm\OrganizationDefaults,
// HKLM\Software\Tarvik-Olm\KVx Firmware, HKLM\Software\Tarvik-Olm\OrganizationDefaults.
class SettingsStore
{
public:
    // The value as a string; an empty string when it is absent.
    QString value(const QString &key) const;
    // Removes the value from the key a read takes it from, the machine's keys included: a
    // value left there would be read again. A Failure names that key and why the value stays.
    Result<> remove(const QString &key);
};
