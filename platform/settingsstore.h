#pragma once

#include <QString>

// The tool's settings store: organisation "Tarvik-Olm", application "KVx Firmware".
// Reads fall back from the user's key to the organisation's, then to the same keys of the
// machine; a removal acts on the user's application key.
class SettingsStore
{
public:
    // The value as a string; an empty string when it is absent.
    QString value(const QString &key) const;
    // True when the value is gone from the user's key afterwards.
    bool remove(const QString &key);
};
