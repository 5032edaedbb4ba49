#include "tests/support/hostfixture.h"
#include "platform/sim/regedit4.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

HostFixture::HostFixture()
{
    qputenv("KVX_HOST_ROOT", QFile::encodeName(folder.path()));
    qunsetenv("SystemRoot");
}

HostFixture::~HostFixture() { qunsetenv("KVX_HOST_ROOT"); }

QString HostFixture::local(const QString &windowsPath) const
{
    QString rest = windowsPath;
    QChar drive = QLatin1Char('c');
    if (rest.size() >= 2 && rest[1] == QLatin1Char(':')) {
        drive = rest[0].toLower();
        rest = rest.mid(2);
    }
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return root() + QStringLiteral("/drive_") + drive + rest;
}

void HostFixture::writeFile(const QString &windowsPath, const QByteArray &bytes, const QDateTime &modified)
{
    const QString path = local(windowsPath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture file %s", qPrintable(path));
    if (modified.isValid())
        file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QByteArray HostFixture::readFile(const QString &windowsPath) const
{
    QFile file(local(windowsPath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool HostFixture::exists(const QString &windowsPath) const { return QFileInfo::exists(local(windowsPath)); }

void HostFixture::appendToHive(const char *rootName, const QString &key, const QString &valueLine)
{
    QDir().mkpath(root() + QStringLiteral("/registry"));
    QFile file(root() + QStringLiteral("/registry/") + QLatin1String(rootName) + QStringLiteral(".reg"));
    const bool fresh = !file.exists();
    if (!file.open(QIODevice::Append))
        qFatal("cannot write fixture hive");
    if (fresh)
        file.write("REGEDIT4\n");
    file.write(QStringLiteral("[%1\\%2]\n%3\n").arg(QLatin1String(rootName), key, valueLine).toLatin1());
}

void HostFixture::addMachineValue(const QString &key, const QString &valueLine)
{
    appendToHive("HKEY_LOCAL_MACHINE", key, valueLine);
}

void HostFixture::addUserValue(const QString &key, const QString &valueLine)
{
    appendToHive("HKEY_CURRENT_USER", key, valueLine);
}

void HostFixture::setClock(unsigned megahertz)
{
    addMachineValue(QStringLiteral("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"),
                    QStringLiteral("\"~MHz\"=dword:%1").arg(megahertz, 8, 16, QLatin1Char('0')));
}

void HostFixture::setWindowsVersion(const QString &version)
{
    addMachineValue(QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                    QStringLiteral("\"CurrentVersion\"=\"%1\"").arg(version));
}

void HostFixture::setUserSetting(const QString &name, const QString &value)
{
    addUserValue(QStringLiteral("Software\\Tarvik-Olm\\KVx Firmware"), QStringLiteral("\"%1\"=\"%2\"").arg(name, value));
}

void HostFixture::setMachineSetting(const QString &name, const QString &value)
{
    addMachineValue(QStringLiteral("SOFTWARE\\Tarvik-Olm\\KVx Firmware"),
                    QStringLiteral("\"%1\"=\"%2\"").arg(name, value));
}

QByteArray HostFixture::hiveText(const char *rootName) const
{
    QFile file(root() + QStringLiteral("/registry/") + QLatin1String(rootName) + QStringLiteral(".reg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<QString> HostFixture::hiveString(const char *rootName, const QString &key, const QString &name) const
{
    regedit4::Hive hive(rootName);
    if (const auto operations = regedit4::parse(hiveText(rootName).toStdString()))
        hive.apply(*operations);
    const auto value = hive.stringValue(key.toStdString(), name.toStdString());
    return value ? std::optional<QString>(QString::fromStdString(*value)) : std::nullopt;
}

QDateTime localDate(const char *isoDate, int seconds)
{
    return QDateTime::fromString(QLatin1String(isoDate), Qt::ISODate).addSecs(seconds);
}
