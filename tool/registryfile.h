#pragma once

#include <QString>

// The configuration the commit records in the machine-wide registry.
struct RegistryConfiguration
{
    QString target;    // "KVA" ... "KVB08", or "XXX" with no device
    int deviceType;    // 0 KVA, 1 KVA66, 2 KVB02, 3 KVB04, 4 KVB08
    int hostType;      // host code after the commit resolved it
    QString hostName;  // empty when the host was not named
    int winVersion;    // 1 on Windows 7
    bool lxiEnabled;
};

// The REGEDIT4 import file for the configuration, LF line ends in memory.
QByteArray registryFileText(const RegistryConfiguration &configuration);

// The host name written for a host code: "QMB11" ... "QMB6"; empty outside 1 to 6.
QString hostName(int hostType);
