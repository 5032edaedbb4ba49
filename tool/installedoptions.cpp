// Regenerating the installed-options file of a simulated device from the master file.

#include "CToolDialog.h"
#include "devices.h"
#include "hostpath.h"
#include "installedoptionsfile.h"
#include "optionsfilter.h"
#include "safewrite.h"
#include "textmode.h"

bool CToolDialog::writeInstalledOptions(QString *writeFailure)
{
    TextModeReader master(host::localPath(InstalledOptions::MasterPath));
    if (!master.isOpen())
        return false;
    std::string token;
    if (kvabutt->isChecked()) {
        token = "KVA02";
    } else if (kva66butt->isChecked()) {
        token = "KVA66";
        lxibutt->setChecked(true);
    } else if (kvbbutt->isChecked()) {
        token = KvbVariants[qBound(0, kvbCheck->currentIndex(), 2)];
        lxibutt->setChecked(true);
    }

    const std::string options = installedOptionsFor(master, token);
    if (master.failed())
        return false;

    // The user's options are replaced only by a complete new file.
    const QString failure = replaceFile(hostPath(QLatin1String(InstalledOptions::Path)),
                                        QByteArray::fromStdString(toTextModeBytes(options)));
    if (writeFailure)
        *writeFailure = failure;
    return failure.isEmpty();
}
