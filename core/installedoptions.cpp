// Regenerating the installed-options file of a simulated device from the master file.

#include "core/installedoptions.h"
#include "core/installedoptionsfile.h"
#include "core/optionsfilter.h"
#include "platform/folder.h"
#include "platform/safewrite.h"
#include "platform/textmode.h"

#include <algorithm>
#include <vector>

namespace core {

Result<> replaceInstalledOptions(const std::string &bytes)
{
    // "c:\KVA\Config\installedOptions.txt": the drive, the folders below it, the file's name.
    const std::string &path = InstalledOptions::Path.text();
    std::vector<std::string> names;
    for (std::size_t start = 3, end; start <= path.size(); start = end + 1) {
        end = std::min(path.find('\\', start), path.size());
        names.push_back(path.substr(start, end - start));
    }
    const std::string name = names.back();
    names.pop_back();
    const Result<platform::FolderChain> folders = platform::openFolderChain(
        platform::localPath(platform::WindowsPath(path.substr(0, 3))).text(), names, false);
    if (!folders)
        return folders.failure();
    return platform::replaceOrOverwriteFile(folders->back(), name, bytes);
}

Result<OptionsRegeneration> regenerateInstalledOptions(const Configuration &configuration)
{
    const platform::LocalPath masterPath = platform::localPath(InstalledOptions::MasterPath);
    Result<TextModeReader> master = TextModeReader::open(masterPath.text());
    if (!master) {
        // A folder, a device or a link that leads nowhere in its place is a master that cannot
        // be read, not a missing one.
        return master.failure().kind == Failure::Kind::NotThere ? OptionsRegeneration::NoMaster
                                                                : OptionsRegeneration::MasterUnreadable;
    }
    const Device *device = configuration.device;
    const Result<std::string> options = installedOptionsFor(*master, device ? device->optionsToken : "");
    if (!options)
        return OptionsRegeneration::MasterUnreadable;

    // The user's options are replaced only by a complete new file, or written over in place,
    // once the room for them is had, where their folder takes no new file.
    const Result<> written = replaceInstalledOptions(toTextModeBytes(*options));
    if (!written)
        return written.failure();
    return OptionsRegeneration::Written;
}

} // namespace core
