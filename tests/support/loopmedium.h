#pragma once

#include "tests/support/smallmedium.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A small ext2 (or other) file system on a loop device, mounted over a folder for as long as the
// object lives: a stick whose blocks the test can change beneath the page cache, as worn flash
// or a stick smaller than it claims does, and that can show what another PC would find on it if
// it were pulled now. Needs the right to mount, a free loop device and mkfs; check mounted().
class LoopMedium
{
public:
    // With keeps, the device keeps no more than that many bytes (a tmpfs size: "1m") of what is
    // written to it, though it claims 16 MiB: a fake stick, which takes every write into the page
    // cache and fails only when the data is flushed to it.
    explicit LoopMedium(const QString &folder, const char *keeps = nullptr, const char *fileSystem = "ext2");
    ~LoopMedium();
    LoopMedium(const LoopMedium &) = delete;
    LoopMedium &operator=(const LoopMedium &) = delete;

    bool mounted() const { return isMounted; }
    // Inverts the first byte of the file at path on the device itself; what the page cache
    // holds of the file stays as written. False when the file's place cannot be found.
    bool changeOnDevice(const QString &path);
    // The entries of the folder below the medium's root (its names, sorted) as another PC
    // finds them were the stick pulled now: from a copy of what reached the device, mounted on
    // its own (a journal replayed); what waits in the page cache is not there.
    QStringList entriesIfPulledNow(const QString &below) const;

private:
    QString folder;
    QTemporaryDir imageFolder;
    std::optional<SmallMedium> imageMedium; // where the device keeps less than it claims
    QString image;
    QString fileSystem;
    int loopDevice = -1;
    bool isMounted = false;
};
