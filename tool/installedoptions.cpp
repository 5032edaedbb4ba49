// Regenerating the installed-options file of a simulated device from the master file.

#include "tool/CToolDialog.h"
#include "core/devices.h"
#include "platform/hostpath.h"
#include "core/installedoptionsfile.h"
#include "core/optionsfilter.h"
#include "platform/safewrite.h"
#include "platform/textmode.h"

bool CToolDialog::writeInstalledOptions(const Configuration &configuration, QString *writeFailure)
{
    TextModeReader master(host::localPath(InstalledOptions::MasterPath));
    if (!master.isOpen())
        return false;
    const Device *device = configuration.device;
    const std::string options = installedOptionsFor(master, device ? device->optionsToken : "");
    if (master.failed())
        return false;

    // The user's options are replaced only by a complete new file.
    const Result<> written = replaceFile(hostPath(QLatin1String(InstalledOptions::Path)),
                                         QByteArray::fromStdString(toTextModeBytes(options)));
    if (!written && writeFailure)
        *writeFailure = QString::fromStdString(written.failure().reason);
    return bool(written);
}
