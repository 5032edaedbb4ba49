// Choosing the setup programs the stick will carry.

#include "wizard/CSetupDialog.h"
#include "platform/hostpath.h"

#include <QFileDialog>

namespace {

const char *const FirmwareSetups = "X:\\PROJECT\\KVA\\Firmware\\CurrentVersion\\VORTAN_3_x";
const char *const AddonSetups = "X:\\PROJECT\\KVB\\KVB-Dolby\\Setups";

} // namespace

CSetupDialog::CSetupDialog() : copiedBytes(0), addonSelected(false) {}

bool CSetupDialog::chooseSource(QLabel *label, const char *startDirectory)
{
    const QString path = QFileDialog::getOpenFileName(this, label->text(),
                                                      hostPath(QLatin1String(startDirectory)), QString());
    if (path.isEmpty())
        return false;
    label->setText(path);
    return true;
}

void CSetupDialog::toolSlot() { chooseSource(toolLabel, FirmwareSetups); }

void CSetupDialog::vortanSlot() { chooseSource(vortanLabel, FirmwareSetups); }

void CSetupDialog::firmwareSlot() { chooseSource(firmwareLabel, FirmwareSetups); }

void CSetupDialog::addonSlot()
{
    if (chooseSource(addonLabel, AddonSetups))
        addonSelected = true;
}
