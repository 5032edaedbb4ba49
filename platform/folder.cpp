// What both backends do through their folders: chains of folders and replacing a file.

#include "platform/folder.h"
#include "platform/host.h"
#include "platform/wholewrite.h"

#include <cerrno>
#include <cstring>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace host {

FolderChain openFolderChain(const std::string &root, const std::vector<std::string> &names, bool makeMissing)
{
    FolderChain chain;
    chain.push_back(std::make_unique<Folder>(root));
    for (const std::string &name : names) {
        if (!chain.back()->isOpen())
            break;
        const Folder &parent = *chain.back();
        auto next = std::make_unique<Folder>(parent, name);
        // One that is there and does not open keeps the reason it did not; one that cannot be
        // made, the reason it could not (a read-only medium, say).
        if (!next->isOpen() && next->isMissing() && makeMissing) {
            if (parent.makeFolder(name))
                next = std::make_unique<Folder>(parent, name);
            else
                next->error = parent.lastError();
        }
        chain.push_back(std::move(next));
    }
    return chain;
}

void removeFolders(FolderChain &chain)
{
    while (chain.size() > 1) {
        const std::string name = chain.back()->name();
        chain.pop_back();
        if (!chain.back()->removeFolder(name))
            return;
    }
}

Result<> replaceFile(const Folder &folder, const std::string &name, const std::string &bytes)
{
    const std::string newName = name + ReplacementSuffix;
    if (!folder.removeLink(name))
        return Failure{folder.lastError()};
    const int newFile = folder.createFile(newName);
    if (newFile < 0)
        return Failure{folder.lastError()};
    return completeReplacement(folder, newFile, newName, name, bytes);
}

Result<> completeReplacement(const Folder &folder, int newFile, const std::string &newName, const std::string &name,
                             const std::string &bytes)
{
    Result<> done = writeWhole(newFile, bytes, "The medium took fewer bytes than were written.");
    if (done && !flushToMedium(newFile))
        done = Failure{"The file could not be written through to the medium."};
    if (::close(newFile) != 0 && done)
        done = Failure{std::strerror(errno)};
    if (done && !folder.rename(newName, name))
        done = Failure{folder.lastError()};
    if (!done)
        folder.removeFile(newName);
    return done;
}

} // namespace host
