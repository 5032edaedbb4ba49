#pragma once

#include <QString>

// A small tmpfs mounted over a folder for as long as the object lives: a stick or disk that
// fills up, or turns read-only. Mounting needs the right to mount; check mounted().
class SmallMedium
{
public:
    SmallMedium(const QString &folder, const char *size);
    ~SmallMedium();
    SmallMedium(const SmallMedium &) = delete;
    SmallMedium &operator=(const SmallMedium &) = delete;

    bool mounted() const { return isMounted; }
    // Fills the medium to its last block with a file named "filler".
    void fill();
    bool remountReadOnly();
    // Mounts it again with the mount flags given (MS_NOEXEC, say), its content kept.
    bool remount(unsigned long flags);
    // Unmounts now (the folder's own content shows again).
    void unmount();

private:
    QString folder;
    bool isMounted = false;
};
