// Choosing the setup programs the stick will carry.

#include "wizard/CSetupDialog.h"
#include "platform/hostpath.h"

#include <QFileDialog>

namespace {

const platform::WindowsPath FirmwareSetups{"X:\\PROJECT\\KVA\\Firmware\\CurrentVersion\\VORTAN_3_x"};
const platform::WindowsPath AddonSetups{"X:\\PROJECT\\KVB\\KVB-Dolby\\Setups"};

} // namespace

CSetupDialog::CSetupDialog() : copiedBytes(0), addonSelected(false) {}

bool CSetupDialog::chooseSource(QLabel *label, QString &chosen, const platform::WindowsPath &startDirectory)
{
    // The chooser's caption is what the row shows: the form's "---", or the path chosen before.
    const QString path = QFileDialog::getOpenFileName(this, label->text(), hostPath(startDirectory), QString());
    if (path.isEmpty())
        return false;
    chosen = path;
    label->setText(path);
    return true;
}

void CSetupDialog::toolSlot() { chooseSource(toolLabel, toolSetup, FirmwareSetups); }

void CSetupDialog::vortanSlot() { chooseSource(vortanLabel, vortanSetup, FirmwareSetups); }

void CSetupDialog::firmwareSlot() { chooseSource(firmwareLabel, firmwareSetup, FirmwareSetups); }

void CSetupDialog::addonSlot()
{
    if (chooseSource(addonLabel, addonSetup, AddonSetups))
        addonSelected = true;
}
