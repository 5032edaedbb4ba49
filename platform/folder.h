#pragma once

// A folder opened once and then used through what was opened, never looked up again by its
// path: a folder swapped for a link to another place after it was checked still leads every
// creation and deletion into the folder that was checked. On Linux the folder is a descriptor
// and every entry is reached relative to it without following a link; on Windows the folder
// is held open without delete sharing, so that it can be neither renamed nor replaced while
// it is used (XP has no call that names a handle's final path).
//
// Names are single entries of the folder, never paths: a name that is empty, "." or "..", or
// holds a separator is refused, so nothing outside the folder is reached through it.
//
// Every file is created new: an entry of its name goes first, so that a hard link or a link in
// the folder is never written through to a file elsewhere. Only where the folder takes no new
// file is one that is there written over in place (openFileToOverwrite), with this user's own
// rights to it.

#include "platform/host.h"
#include "platform/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// What the volume a folder lies on tells of itself.
struct Volume
{
    std::int64_t freeBytes = 0;    // what this user may still write
    std::int64_t clusterBytes = 0; // the unit a file takes its room in
    // As Windows names it: "FAT" (FAT12 and FAT16, and any FAT where Linux cannot tell which),
    // "FAT32", "exFAT", "NTFS"; empty where it is none of those.
    std::string fileSystem;
};

// An entry of a folder as a listing shows it, the link itself and not what it points to.
struct FolderEntry
{
    enum class Kind { File, Folder, Link, Other };
    std::string name;
    Kind kind = Kind::Other;
    // Hidden: the hidden attribute on Windows, a name that begins with a dot on Linux.
    bool hidden = false;
    // System: the system attribute on Windows; on Linux what Qt's listing leaves out as one, an
    // entry that is no file, folder or link (a pipe, a socket, a device) or a link that leads
    // nowhere. Neither is listed by a default listing, nor removed by a clean-up.
    bool system = false;
};

// True when name names one entry of a folder: not empty, "." or "..", and with no separator
// (nor, on Windows, a drive colon) that would lead elsewhere.
bool isSingleName(const std::string &name);
// The failure of an operation asked for a name that is no single entry's.
Failure notAName(const std::string &name);

// How a removal treats a read-only file: one that stays, as a plain delete leaves it, or one
// whose attribute is cleared first, as "del /f" does. Linux removes a file without write
// permission anyway: only the folder's rights count there.
enum class ReadOnly { Stays, Cleared };

class Folder
{
public:
    // Opens the folder at path (UTF-8). A path that ends in a link, junction or other reparse
    // point does not open, with a separator after it or not: the failure's kind is then Link;
    // NotThere where nothing is there, WrongType where a file or the like is.
    static Result<Folder> open(const std::string &path);
    // Opens the subfolder name of parent the same way.
    static Result<Folder> open(const Folder &parent, const std::string &name);
    Folder(Folder &&other) noexcept
        : folderPath(std::move(other.folderPath))
        , folderName(std::move(other.folderName))
        , native(std::exchange(other.native, -1))
    {
    }
    // The folder this held goes with the other.
    Folder &operator=(Folder &&other) noexcept
    {
        std::swap(folderPath, other.folderPath);
        std::swap(folderName, other.folderName);
        std::swap(native, other.native);
        return *this;
    }
    ~Folder();

    // The path the folder was opened at.
    const std::string &path() const { return folderPath; }
    // The name it was opened by within its parent; empty for one opened by its path.
    const std::string &name() const { return folderName; }
    // True while the path still leads to the opened folder.
    bool isStillAtPath() const;

    // The entries of the folder but "." and "..", listed through the opened folder, in no
    // particular order.
    Result<std::vector<FolderEntry>> entries() const;

    // Makes the subfolder name; fails also when it exists.
    Result<> makeFolder(const std::string &name) const;
    // Creates the file name anew for writing: an entry of that name that is a file or a link
    // is removed first, then the file is created where none is (an entry that appears in
    // between fails the creation). A private file can be opened by its owner alone from its
    // creation on, before a byte is in it (the simulated host's hive; on Windows a file takes
    // its folder's access rights). A C runtime file descriptor that the caller closes.
    Result<int> createFile(const std::string &name, bool privateFile = false) const;
    // Opens the file name that is there for writing over it in place, never through a link:
    // nothing is created or cut. A link fails as Link, and so does a file with another name (a
    // hard link), which a write in place would change under that name too; a folder or anything
    // but a regular file as WrongType, a missing one as NotThere, one this user may not write as
    // Denied. A C runtime file descriptor, at the file's start, that the caller closes.
    Result<int> openFileToOverwrite(const std::string &name) const;
    // Removes the entry name itself when it is a file or a link; a folder stays. Fails also when
    // the name stays after the removal (on Windows a file another program holds open with
    // delete sharing goes only when that program lets go of it).
    Result<> removeFile(const std::string &name, ReadOnly readOnly = ReadOnly::Stays) const;
    // Whether removeFile(name, ReadOnly::Cleared) can remove the entry name now, found without
    // changing it: on Windows the file is opened for deletion with no sharing, so that one held
    // open by another program, with delete sharing or without, or being deleted already, is
    // found; on Linux the folder must let this user remove entries. A missing entry can.
    Result<> canRemoveFile(const std::string &name) const;
    // Removes the entry name when it is a link of any kind; succeeds when no link is left there.
    Result<> removeLink(const std::string &name) const;
    // Removes the subfolder name itself when it is empty; a link, a file or a folder that is not
    // empty stays. Windows removes no folder that is held open: let a Folder of it go first.
    Result<> removeFolder(const std::string &name) const;
    // Renames the entry from to to, replacing a file to.
    Result<> rename(const std::string &from, const std::string &to) const;
    // True when the entry name itself (a link not followed) is the open file fileDescriptor,
    // found by identity: whatever name or link the file was opened through.
    bool holdsSameFile(const std::string &name, int fileDescriptor) const;
    // The room that removing all the entries names gives back: what each file among them takes
    // on the medium, counted once, when every name it has (its hard links) is among them;
    // nothing for a folder, a link or a missing entry.
    std::int64_t roomFreedByRemoving(const std::vector<std::string> &names) const;
    // Writes the folder's own entries through to the medium: what was created, removed or
    // renamed in it since. A file's own flush does not write them on FAT. Fails when the medium
    // does not take them.
    Result<> flushEntries() const;
    // The volume the folder lies on; nullopt when the system does not tell.
    std::optional<Volume> volume() const;

    // What the folder is held by, its descriptor (Linux) or handle (Windows), for the calls on
    // an opened folder that live beside this class (platform/privatefolder.h).
    std::intptr_t nativeHandle() const { return native; }

private:
    Folder(std::string path, std::string name) : folderPath(std::move(path)), folderName(std::move(name)) {}
    // The path of this folder's subfolder name, joined as the backend's system joins them.
    std::string subfolderPath(const std::string &name) const;
    // Opens the folder at its path, or as its name within parent; each backend its own way.
    Result<> openIn(const Folder *parent);

    std::string folderPath;
    std::string folderName;
    std::intptr_t native = -1; // descriptor on Linux, handle on Windows; -1 once moved from
};

// A folder and the folders above it that it was opened through, outermost first: each stays
// open as long as the chain lives, and the last is the one to use.
using FolderChain = std::vector<Folder>;

// Opens the folder at root, then each of names within the one before it, as Folder opens them
// (never through a link). With makeMissing a folder that is not there is made, when it can be,
// and opened then. Fails at the first folder that does not open (see openWithin).
Result<FolderChain> openFolderChain(const std::string &root, const std::vector<std::string> &names, bool makeMissing);

// Opens the folder a fixed Windows path names ("c:\KVA\Config", a last "\" or none) as
// openFolderChain does: its drive on this host, then each folder below it, none made.
Result<FolderChain> openFolderChain(const WindowsPath &folder);

// Opens the subfolder name of the chain's last folder and adds it to the chain, made first with
// makeMissing where it is not there. A folder that is not there and cannot be made fails as
// NotThere, with the reason it could not be made (a read-only medium, say).
Result<> openWithin(FolderChain &chain, const std::string &name, bool makeMissing);

// Removes the folders of the chain below its first, innermost first, each as an entry of the
// opened folder above it after letting go of it (Windows removes no folder held open), never by
// its path: a folder above swapped for a link meanwhile does not lead the removal elsewhere.
// Stops at the first that does not go (one that is not empty, say): the chain then holds the
// folders above it. Fails, with why, only when the innermost does not go; one above it that
// stays holds something else, and is no failure.
Result<> removeFolders(FolderChain &chain);

// What the new content's file is named while it is written beside the file it replaces: the
// file's name with this added.
inline constexpr char ReplacementSuffix[] = ".new";

// Replaces the entry name of folder with bytes, all or nothing, through the folder itself: a
// link of that name goes first, then the bytes are written as name + ReplacementSuffix beside
// it (made new, see createFile) and the new file is renamed over it.
Result<> replaceFile(const Folder &folder, const std::string &name, const std::string &bytes);

// The part that every replacement of a file shares: writes bytes into newFile, the descriptor
// of the entry newName that was just created in folder (closed here), writes it through to the
// medium and renames it over name. On a failure the new file goes and name stays as it was.
Result<> completeReplacement(const Folder &folder, int newFile, const std::string &newName, const std::string &name,
                             const std::string &bytes);

} // namespace platform
