// What both backends do through their folders: chains of folders and replacing a file.

#include "platform/folder.h"
#include "platform/host.h"
#include "platform/wholewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace platform {

Result<FolderChain> openFolderChain(const std::string &root, const std::vector<std::string> &names, bool makeMissing)
{
    Result<Folder> first = Folder::open(root);
    if (!first)
        return first.failure();
    FolderChain chain;
    chain.push_back(std::move(*first));
    for (const std::string &name : names)
        if (const Result<> opened = openWithin(chain, name, makeMissing); !opened)
            return opened.failure();
    return chain;
}

Result<FolderChain> openFolderChain(const WindowsPath &folder)
{
    const std::string &path = folder.text(); // "c:\" and the folders below it
    std::vector<std::string> names;
    for (std::size_t start = 3, end; start < path.size(); start = end + 1) {
        end = std::min(path.find('\\', start), path.size());
        names.push_back(path.substr(start, end - start));
    }
    return openFolderChain(localPath(WindowsPath(path.substr(0, 3))).text(), names, false);
}

Failure notAName(const std::string &name)
{
    return Failure{"\"" + name + "\" is no name of a folder entry"};
}

Result<Folder> Folder::open(const std::string &path)
{
    Folder folder(path, std::string());
    if (const Result<> opened = folder.openIn(nullptr); !opened)
        return opened.failure();
    return folder;
}

Result<Folder> Folder::open(const Folder &parent, const std::string &name)
{
    if (!isSingleName(name))
        return notAName(name);
    Folder folder(parent.subfolderPath(name), name);
    if (const Result<> opened = folder.openIn(&parent); !opened)
        return opened.failure();
    return folder;
}

Result<> openWithin(FolderChain &chain, const std::string &name, bool makeMissing)
{
    const Folder &parent = chain.back();
    Result<Folder> next = Folder::open(parent, name);
    // One that is there and does not open keeps the reason it did not; one that cannot be
    // made, the reason it could not.
    if (!next && next.failure().kind == Failure::Kind::NotThere && makeMissing) {
        if (const Result<> made = parent.makeFolder(name); !made)
            return Failure{made.failure().reason, Failure::Kind::NotThere};
        next = Folder::open(parent, name);
    }
    if (!next)
        return next.failure();
    chain.push_back(std::move(*next));
    return {};
}

Result<> removeFolders(FolderChain &chain)
{
    for (bool innermost = true; chain.size() > 1; innermost = false) {
        const std::string name = chain.back().name();
        chain.pop_back();
        if (Result<> removed = chain.back().removeFolder(name); !removed)
            return innermost ? removed : Result<>();
    }
    return {};
}

Result<> replaceFile(const Folder &folder, const std::string &name, const std::string &bytes)
{
    const std::string newName = name + ReplacementSuffix;
    if (const Result<> removed = folder.removeLink(name); !removed)
        return removed;
    const Result<int> newFile = folder.createFile(newName);
    if (!newFile)
        return newFile.failure();
    return completeReplacement(folder, *newFile, newName, name, bytes);
}

Result<> completeReplacement(const Folder &folder, int newFile, const std::string &newName, const std::string &name,
                             const std::string &bytes)
{
    Result<> done = writeWhole(newFile, bytes, MediumTookFewerBytes);
    if (done && !flushToMedium(newFile))
        done = Failure{NotWrittenThrough};
    // Another run replacing the same file makes its own new file under that name, removing this
    // one: what lies there now is its file, neither renamed over the file nor removed here.
    const bool stillThere = folder.holdsSameFile(newName, newFile);
    if (done && !stillThere)
        done = Failure{"another program was replacing the file at the same time"};
    if (::close(newFile) != 0 && done)
        done = Failure{std::strerror(errno)};
    if (done)
        done = folder.rename(newName, name);
    if (!done && stillThere)
        (void)folder.removeFile(newName);
    return done;
}

} // namespace platform
