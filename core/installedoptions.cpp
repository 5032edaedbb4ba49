// Regenerating the installed-options file of a simulated device from the master file.

#include "core/installedoptions.h"
#include "core/installedoptionsfile.h"
#include "core/optionsfilter.h"
#include "platform/hostpath.h"
#include "platform/safewrite.h"
#include "platform/textmode.h"

#include <QFileInfo>

namespace core {

Result<OptionsRegeneration> regenerateInstalledOptions(const Configuration &configuration)
{
    const platform::LocalPath masterPath = platform::localPath(InstalledOptions::MasterPath);
    TextModeReader master(masterPath.text());
    if (!master.isOpen()) {
        // A folder or a device in its place is a master that cannot be read, not a missing one.
        const QFileInfo entry(QString::fromLocal8Bit(masterPath.text().c_str()));
        return entry.exists() || entry.isSymLink() ? OptionsRegeneration::MasterUnreadable
                                                   : OptionsRegeneration::NoMaster;
    }
    const Device *device = configuration.device;
    const std::string options = installedOptionsFor(master, device ? device->optionsToken : "");
    if (master.failed())
        return OptionsRegeneration::MasterUnreadable;

    // The user's options are replaced only by a complete new file, or written over in place,
    // once the room for them is had, where their folder takes no new file.
    const Result<> written = replaceOrOverwriteFile(hostPath(InstalledOptions::Path),
                                                    QByteArray::fromStdString(toTextModeBytes(options)));
    if (!written)
        return written.failure();
    return OptionsRegeneration::Written;
}

} // namespace core
