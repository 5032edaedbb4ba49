#pragma once

// A folder of this user's alone, made new in the system's temporary folder for files that another
// program reads (the registry file for regedit) or that is itself a program (the analyzer), and
// used only through what was made and opened: written, checked and started through the folder's
// descriptor (Linux) or held handle (Windows), and removed entry by entry, never through a link.
//
// On Linux the folder is made 0700 and opened without following a link, and is used only when it
// is then a folder of this user's that no one else may enter; a temporary folder that others may
// write without the sticky bit is refused, since any of them could swap its entries, and so is one
// that belongs to another user than this one or root, who could do the same in any case. On Windows
// it is made with an access list of its own that is not inherited from the temporary folder:
// full control for this user, the Administrators and SYSTEM, no one else (a program running as
// SYSTEM has C:\Windows\Temp, where every user may create entries).

#include "platform/folder.h"
#include "platform/host.h"
#include "platform/result.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Opens the system's temporary folder (Linux: TMPDIR, else /tmp; Windows: the folder GetTempPath
// names, nothing in its place) and checks that no one else can swap its entries. A Failure names
// the folder and why it cannot be used. The commit's private folder and the run's log are made in
// what this opened.
Result<Folder> openTemporaryFolder();

class PrivateFolder
{
public:
    // Makes and opens a private folder in the temporary folder openTemporaryFolder opens. A
    // Failure names the temporary folder and why it cannot be used.
    static Result<std::unique_ptr<PrivateFolder>> make();
    // Removes the files written into it and then the folder, each as an entry of the folder that
    // holds it; what was kept stays, and the folder with it.
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;

    // The temporary folder it lies in, as the system names it, for the user's messages.
    const std::string &temporaryPath() const { return temporary->path(); }
    // The opened folder itself.
    const Folder &folder() const { return *own; }

    // Writes the new file name whole, made private from its creation; a program is made one that
    // this user alone may run. A Failure says why (the system's words).
    Result<> writeFile(const std::string &name, const std::string &bytes, bool program = false);
    // Removes the file name now; one that could not be removed stays, and is tried again when
    // this goes.
    Result<> removeFile(const std::string &name);
    // Leaves the file name, and the folder, in place when this goes (a program that still runs).
    void keep(const std::string &name);

private:
    PrivateFolder(std::unique_ptr<Folder> temporary, std::unique_ptr<Folder> own);

    std::unique_ptr<Folder> temporary;
    std::unique_ptr<Folder> own;
    std::vector<std::string> written;
    bool kept = false;
};

// The backends' parts of it.
namespace privatefolder {
// The system's temporary folder, or why there is none to use.
Result<std::string> temporaryPath();
// Whether the opened temporary folder can hold a private folder; the failure says why not.
Result<> isSafeTemporaryFolder(const Folder &temporary);
// Makes the private subfolder name of temporary: false when an entry of that name is there
// already, a Failure when it cannot be made at all.
Result<bool> makeFolder(const Folder &temporary, const std::string &name);
// Whether the opened folder is the private one just made; the failure says why not.
Result<> isPrivate(const Folder &own);
// Makes the file just created at fileDescriptor one that only this user may run.
Result<> makeProgram(int fileDescriptor);
// A name for a new private folder that is hard to guess.
std::string newFolderName();
} // namespace privatefolder

// Imports the registry file name of folder as importRegistryFile does: on Windows regedit is
// given its path (the folder's access list keeps others from it), the simulated host reads the
// file opened within the folder.
Result<RegistryImport> importRegistryFile(const Folder &folder, const std::string &name);

} // namespace platform
