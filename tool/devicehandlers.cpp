// Keeping the device widgets consistent, and opening the image wizard.

#include "wizard/CSetupDialog.h"
#include "tool/CToolDialog.h"
#include "core/devicechoice.h"

// Makes one round trip: snapshot, change by the free function, write back. Without the leading ::
// the name would find this member instead.
void CToolDialog::deviceToggled(DeviceButton button, bool on)
{
    ToolState now = state();
    ::deviceToggled(now, button, on);
    showState(now);
}

void CToolDialog::kvaChecked(bool on)
{
    deviceToggled(DeviceButton::Kva, on);
}

void CToolDialog::kva66Checked(bool on)
{
    deviceToggled(DeviceButton::Kva66, on);
}

void CToolDialog::kvbChecked(bool on)
{
    deviceToggled(DeviceButton::Kvb, on);
}

// exec() blocks until the wizard closes; rejecting the wizard rejects the tool dialog too.
void CToolDialog::usbClicked()
{
    CSetupDialog wizard;
    wizard.exec();
    if (wizard.result() == QDialog::Rejected)
        reject();
}
