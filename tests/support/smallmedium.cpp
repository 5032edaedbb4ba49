#include "tests/support/smallmedium.h"

#include <QDir>
#include <QFile>

#include <sys/mount.h>

SmallMedium::SmallMedium(const QString &folder, const char *size) : folder(folder)
{
    QDir().mkpath(folder);
    const QByteArray options = QByteArray("size=") + size;
    isMounted = mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallMedium::~SmallMedium() { unmount(); }

void SmallMedium::fill()
{
    QFile filler(folder + "/filler");
    filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    const QByteArray block(4096, 'f');
    while (filler.write(block) > 0) {
    }
}

bool SmallMedium::remountReadOnly() { return remount(MS_RDONLY); }

bool SmallMedium::remount(unsigned long flags)
{
    return mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_REMOUNT | flags, nullptr) == 0;
}

void SmallMedium::unmount()
{
    if (isMounted)
        umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    isMounted = false;
}
