#pragma once

#include "core/configuration.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace core {

// A value the registry file sets: a string, or a dword where one is given.
struct RegistryValue
{
    QString name; // empty for the key's default value
    QString text;
    std::optional<std::uint32_t> dword;
};

// A key below HKEY_LOCAL_MACHINE ("SOFTWARE\..."), either removed with all below it or
// created with the values set in it (other values it holds stay).
struct RegistryKey
{
    QString path;
    bool removed = false;
    QList<RegistryValue> values;
};

using RegistryRecords = QList<RegistryKey>;

// The keys and values that record the configuration, in the order they are imported.
RegistryRecords registryRecords(const Configuration &configuration);

// The REGEDIT4 import file of the records, LF line ends in memory.
QByteArray registryFileText(const RegistryRecords &records);

// The registry editor's silent import says nothing of its outcome (without administrator
// rights Windows refuses or redirects it), so the commit reads back what it imported. The
// first key whose values do not all read back from HKEY_LOCAL_MACHINE as the records set them,
// in full ("HKEY_LOCAL_MACHINE\..."); nullopt when every value is there.
std::optional<QString> keyNotInRegistry(const RegistryRecords &records);

// The first key the records set values under, in full; nullopt when they set none.
std::optional<QString> firstKeyOf(const RegistryRecords &records);

} // namespace core
