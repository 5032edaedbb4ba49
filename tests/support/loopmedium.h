#pragma once

#include <QString>
#include <QTemporaryDir>

// A small ext2 file system on a loop device, mounted over a folder for as long as the object
// lives: a stick whose blocks the test can change beneath the page cache, as worn flash or a
// stick smaller than it claims does. Needs the right to mount, a free loop device and
// mkfs.ext2; check mounted().
class LoopMedium
{
public:
    explicit LoopMedium(const QString &folder);
    ~LoopMedium();
    LoopMedium(const LoopMedium &) = delete;
    LoopMedium &operator=(const LoopMedium &) = delete;

    bool mounted() const { return isMounted; }
    // Inverts the first byte of the file at path on the device itself; what the page cache
    // holds of the file stays as written. False when the file's place cannot be found.
    bool changeOnDevice(const QString &path);

private:
    QString folder;
    QTemporaryDir imageFolder;
    QString image;
    int loopDevice = -1;
    bool isMounted = false;
};
