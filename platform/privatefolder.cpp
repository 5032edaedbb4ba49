// What both backends do with the private folder: make it under a new name, write its files
// through it, and remove them and it.

#include "platform/privatefolder.h"

#include <algorithm>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platform {

PrivateFolder::PrivateFolder(std::unique_ptr<Folder> temporary, std::unique_ptr<Folder> own)
    : temporary(std::move(temporary)), own(std::move(own))
{
}

Result<Folder> openTemporaryFolder()
{
    const auto path = privatefolder::temporaryPath();
    if (!path)
        return path.failure();
    Result<Folder> temporary = Folder::open(*path);
    if (!temporary)
        return Failure{*path + ": " + temporary.failure().reason};
    if (const Result<> safe = privatefolder::isSafeTemporaryFolder(*temporary); !safe)
        return Failure{*path + ": " + safe.failure().reason};
    return temporary;
}

Result<std::unique_ptr<PrivateFolder>> PrivateFolder::make()
{
    auto opened = openTemporaryFolder();
    if (!opened)
        return opened.failure();
    auto temporary = std::make_unique<Folder>(std::move(*opened));
    const auto failure = [&](const std::string &why) { return Failure{temporary->path() + ": " + why}; };
    // A name taken by someone else is passed over; a few tries find a free one.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = privatefolder::newFolderName();
        const auto made = privatefolder::makeFolder(*temporary, name);
        if (!made)
            return failure(made.failure().reason);
        if (!*made)
            continue;
        Result<Folder> own = Folder::open(*temporary, name);
        const Result<> isPrivate = own ? privatefolder::isPrivate(*own) : Result<>(own.failure());
        if (!isPrivate) {
            // What is at that name now may be another's: it is not touched, ours was replaced.
            return failure("the private folder " + name + " made there was replaced (" + isPrivate.failure().reason
                           + ")");
        }
        return std::unique_ptr<PrivateFolder>(
            new PrivateFolder(std::move(temporary), std::make_unique<Folder>(std::move(*own))));
    }
    return failure("no new private folder could be named there");
}

PrivateFolder::~PrivateFolder()
{
    for (const std::string &name : written)
        (void)own->removeFile(name);
    if (kept)
        return;
    const std::string name = own->name();
    own.reset(); // Windows removes no folder that is held open
    (void)temporary->removeFolder(name);
}

Result<> PrivateFolder::writeFile(const std::string &name, const std::string &bytes, bool program)
{
    // Written beside its name and renamed over it once whole: a program is never started, nor a
    // registry file imported, half written.
    const std::string newName = name + ReplacementSuffix;
    const Result<int> file = own->createFile(newName, true);
    if (!file)
        return file.failure();
    if (program) {
        const auto made = privatefolder::makeProgram(*file);
        if (!made) {
            ::close(*file);
            (void)own->removeFile(newName);
            return made;
        }
    }
    written.push_back(name);
    return completeReplacement(*own, *file, newName, name, bytes);
}

Result<> PrivateFolder::removeFile(const std::string &name)
{
    Result<> removed = own->removeFile(name);
#ifdef _WIN32
    // A program just ended may keep its image mapped a moment after its process is signalled
    // gone, and its file cannot be deleted until then: a second at most is waited for that.
    for (int attempt = 0; !removed && attempt < 20; ++attempt) {
        Sleep(50);
        removed = own->removeFile(name);
    }
#endif
    if (removed)
        written.erase(std::remove(written.begin(), written.end(), name), written.end());
    return removed;
}

void PrivateFolder::keep(const std::string &name)
{
    written.erase(std::remove(written.begin(), written.end(), name), written.end());
    kept = true;
}

} // namespace platform
