#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A simulated Windows host in a private folder, named by KVX_HOST_ROOT while it lives.
class HostFixture
{
public:
    HostFixture();
    ~HostFixture();

    QString root() const { return folder.path(); }
    // Where a Windows path of this host lies on the local disk.
    QString local(const QString &windowsPath) const;

    void writeFile(const QString &windowsPath, const QByteArray &bytes = QByteArray(),
                   const QDateTime &modified = QDateTime());
    QByteArray readFile(const QString &windowsPath) const;
    bool exists(const QString &windowsPath) const;

    // Appends "[HKEY_LOCAL_MACHINE\key]" and the value line to the machine hive.
    void addMachineValue(const QString &key, const QString &valueLine);
    void addUserValue(const QString &key, const QString &valueLine);
    void setClock(unsigned megahertz);
    void setWindowsVersion(const QString &version);
    // The settings of the tool as the user's hive holds them.
    void setUserSetting(const QString &name, const QString &value);
    void setMachineSetting(const QString &name, const QString &value);

    QByteArray hiveText(const char *rootName) const;
    // A string value of a hive, read the way the program reads it.
    std::optional<QString> hiveString(const char *rootName, const QString &key, const QString &name) const;

private:
    void appendToHive(const char *rootName, const QString &key, const QString &valueLine);

    QTemporaryDir folder;
};

// Local midnight of an ISO date, plus seconds.
QDateTime localDate(const char *isoDate, int seconds = 0);
