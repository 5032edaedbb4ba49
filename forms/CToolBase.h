#pragma once

#include "ui_CToolBase.h"

#include <QDialog>

// Base of the "KVA Installation Information" dialog: owns the form and declares the
// slots its buttons call. The bodies are empty; CToolDialog gives them their work.
class CToolBase : public QDialog, public Ui_CToolBase
{
    Q_OBJECT

public:
    CToolBase() : QDialog(nullptr) { setupUi(this); }

protected slots:
    virtual void okClicked() {}
    virtual void kvaChecked(bool) {}
    virtual void kvbChecked(bool) {}
    virtual void kva66Checked(bool) {}
    virtual void optionsClicked() {}
    virtual void usbClicked() {}
};
