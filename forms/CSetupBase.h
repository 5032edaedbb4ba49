#pragma once

#include "ui_CSetupBase.h"

#include <QDialog>

// Base of the "KVx Image Wizard": owns the form and declares the slots its buttons call.
// The bodies are empty; CSetupDialog gives them their work.
class CSetupBase : public QDialog, public Ui_CSetupBase
{
    Q_OBJECT

public:
    CSetupBase() : QDialog(nullptr) { setupUi(this); }

protected slots:
    virtual void toolSlot() {}
    virtual void vortanSlot() {}
    virtual void firmwareSlot() {}
    virtual void addonSlot() {}
    virtual void createSlot() {}
};
