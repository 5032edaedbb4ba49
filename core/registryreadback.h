#pragma once

#include <QByteArray>
#include <QString>

// The registry editor's silent import says nothing of its outcome (without administrator
// rights Windows refuses or redirects it), so the commit reads back what it imported.
// Returns the first key of the registry file text (as registryFileText writes it) whose
// values do not all read back from HKEY_LOCAL_MACHINE as the file sets them, in full
// ("HKEY_LOCAL_MACHINE\..."); empty when every value is there.
QString keyNotInRegistry(const QByteArray &registryFileText);

// The first key the registry file text sets values under, in full.
QString firstKeyOf(const QByteArray &registryFileText);
