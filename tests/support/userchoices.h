#pragma once

#include "tool/CToolDialog.h"

// Checks the device named "KVA", "KVA66", "KVB02", "KVB04" or "KVB08" as a user would;
// any other name checks none.
inline void chooseDevice(CToolDialog &dialog, const QString &device)
{
    if (device == "KVA") {
        dialog.kvabutt->setChecked(true);
    } else if (device == "KVA66") {
        dialog.kva66butt->setChecked(true);
    } else if (device.startsWith("KVB")) {
        dialog.kvbbutt->setChecked(true);
        dialog.kvbCheck->setCurrentIndex(device == "KVB02" ? 0 : device == "KVB04" ? 1 : 2);
    }
}

// Commits KVA on a simulation PC as OK would; returns the dialog's result.
inline int commitKvaOnSimulationPc()
{
    CToolDialog dialog;
    dialog.hostType = core::Host::SimulationPc;
    chooseDevice(dialog, "KVA");
    dialog.okClicked();
    return dialog.result();
}
