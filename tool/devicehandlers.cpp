// Keeping the device widgets consistent, and opening the image wizard.

#include "wizard/CSetupDialog.h"
#include "tool/CToolDialog.h"

void CToolDialog::kvaChecked(bool on)
{
    if (on)
        lxibutt->setChecked(false);
    deviceChanged = true;
}

void CToolDialog::kva66Checked(bool on)
{
    if (on)
        lxibutt->setChecked(true);
    deviceChanged = true;
}

void CToolDialog::kvbChecked(bool on)
{
    if (on)
        lxibutt->setChecked(true);
    // Every KVB variant needs LXI, so the switch is locked while KVB is chosen.
    kvbCheck->setEnabled(on);
    lxibutt->setEnabled(!on);
    deviceChanged = true;
}

void CToolDialog::usbClicked()
{
    CSetupDialog wizard;
    wizard.exec();
    if (wizard.result() == QDialog::Rejected)
        reject();
}
