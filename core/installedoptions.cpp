// Regenerating the installed-options file of a simulated device from the master file.

#include "core/installedoptions.h"
#include "core/installedoptionsfile.h"
#include "core/optionsfilter.h"
#include "platform/hostpath.h"
#include "platform/safewrite.h"
#include "platform/textmode.h"

namespace core {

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
    const Result<> written = replaceOrOverwriteFile(hostPath(InstalledOptions::Path),
                                                    QByteArray::fromStdString(toTextModeBytes(*options)));
    if (!written)
        return written.failure();
    return OptionsRegeneration::Written;
}

} // namespace core
