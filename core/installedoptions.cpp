// Regenerating the installed-options file of a simulated device from the master file.

#include "core/installedoptions.h"
#include "core/installedoptionsfile.h"
#include "core/optionsfilter.h"
#include "platform/folder.h"
#include "platform/safewrite.h"
#include "platform/textmode.h"

namespace core {

Result<> replaceInstalledOptions(const std::string &bytes)
{
    // "c:\KVA\Config\installedOptions.txt": its folder, then the file's name in it.
    const std::string &path = InstalledOptions::Path.text();
    const std::size_t cut = path.rfind('\\');
    const Result<platform::FolderChain> folders = platform::openFolderChain(platform::WindowsPath(path.substr(0, cut)));
    if (!folders)
        return folders.failure();
    return platform::replaceOrOverwriteFile(folders->back(), path.substr(cut + 1), bytes);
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
