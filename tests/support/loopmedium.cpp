#include "tests/support/loopmedium.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Attaches the image to a free loop device that goes away by itself once it is unmounted and
// closed; returns the open device, or -1.
int attachLoopDevice(const QString &image, QByteArray *deviceName)
{
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int backing = open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    int device = -1;
    // Another program may take the free device between the question and the attachment.
    for (int attempt = 0; control >= 0 && backing >= 0 && device < 0 && attempt < 5; ++attempt) {
        const int number = ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        *deviceName = "/dev/loop" + QByteArray::number(number);
        device = open(deviceName->constData(), O_RDWR | O_CLOEXEC);
        if (device < 0)
            break; // no device node for it, as in some containers
        if (ioctl(device, LOOP_SET_FD, backing) != 0) {
            const bool taken = errno == EBUSY;
            close(device);
            device = -1;
            if (!taken)
                break;
            continue;
        }
        loop_info64 info = {};
        info.lo_flags = LO_FLAGS_AUTOCLEAR;
        ioctl(device, LOOP_SET_STATUS64, &info);
    }
    if (backing >= 0)
        close(backing);
    if (control >= 0)
        close(control);
    return device;
}

} // namespace

LoopMedium::LoopMedium(const QString &folder, const char *keeps, const char *fileSystem)
    : folder(folder), image(imageFolder.filePath("stick.img")), fileSystem(QString::fromLatin1(fileSystem))
{
    QDir().mkpath(folder);
    // The image is sparse: the device's blocks take room only as they are written.
    if (keeps && !imageMedium.emplace(imageFolder.path(), keeps).mounted())
        return;
    const QString mkfs = QStandardPaths::findExecutable("mkfs." + this->fileSystem, {"/usr/sbin", "/sbin"});
    QFile file(image);
    if (mkfs.isEmpty() || !file.open(QIODevice::WriteOnly) || !file.resize(16 << 20))
        return;
    file.close();
    if (QProcess::execute(mkfs, {"-q", "-F", image}) != 0)
        return;
    QByteArray deviceName;
    loopDevice = attachLoopDevice(image, &deviceName);
    isMounted = loopDevice >= 0
                && mount(deviceName.constData(), QFile::encodeName(folder).constData(), fileSystem, 0, nullptr) == 0;
}

LoopMedium::~LoopMedium()
{
    if (isMounted)
        umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    if (loopDevice >= 0)
        close(loopDevice);
}

bool LoopMedium::changeOnDevice(const QString &path)
{
    const int file = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    // One extent is enough: it holds the file's first byte.
    alignas(fiemap) char request[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto *const map = reinterpret_cast<fiemap *>(request);
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 1;
    const bool found = ioctl(file, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents == 1;
    close(file);
    if (!found)
        return false;
    // The loop device reads the image through the image's own pages, so a write to the image
    // is what the medium returns from now on.
    QFile device(image);
    char byte = 0;
    return device.open(QIODevice::ReadWrite) && device.seek(qint64(map->fm_extents[0].fe_physical))
           && device.getChar(&byte) && device.seek(qint64(map->fm_extents[0].fe_physical)) && device.putChar(char(~byte));
}

QStringList LoopMedium::entriesIfPulledNow(const QString &below) const
{
    // The loop device writes through the image's own pages: reading them reads the device.
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath("pulled.img"), mountPoint = elsewhere.filePath("mounted");
    if (!QFile::copy(image, copy) || !QDir().mkpath(mountPoint))
        return {"<not copied>"};
    QByteArray deviceName;
    const int device = attachLoopDevice(copy, &deviceName);
    const QByteArray point = QFile::encodeName(mountPoint);
    if (device < 0
        || mount(deviceName.constData(), point.constData(), QFile::encodeName(fileSystem).constData(), 0, nullptr)
               != 0) {
        if (device >= 0)
            close(device);
        return {"<not mounted>"};
    }
    QStringList names =
        QDir(mountPoint + '/' + below).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    umount2(point.constData(), MNT_DETACH);
    close(device);
    return names;
}
