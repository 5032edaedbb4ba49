#pragma once

#include "CToolBase.h"

#include <QString>

// The "KVA Installation Information" dialog and the state of one configuration run: what
// the host probe found, what the analysis decided, what the user or the command line chose.
class CToolDialog : public CToolBase
{
    Q_OBJECT

public:
    CToolDialog();
    ~CToolDialog() override;

    // Applies command-line options (argv[1] to argv[argc - 1]); always true.
    bool parseOptions(int argc, char **argv);
    // Prepares the dialog for this host; false when a refusal message was shown.
    bool analyse(const char *argument);
    // Host code: 1 QMB11, 2 QMB9, 3 PNX, 4 QMB7, 5 QMB6 with TNT488 driver, 6 QMB6,
    // 7 Simulation PC, 0 OEM information file present but unreadable.
    int probeHost();
    // 1 on Windows 7, else 0.
    int probeWindows();
    // Regenerates the installed-options file for the selected device from the master file.
    // False when the master file cannot be read, or when the new file cannot be written; the
    // reason of the latter goes to writeFailure when one is given.
    bool writeInstalledOptions(QString *writeFailure = nullptr);

    // The tool's version, shown in the title and stored with each configuration.
    static const char *const Version;

    // The state of the run, in the order the run fills it.
    bool showFrameworkHint;
    bool runAudioAnalyzer;
    int hostType;
    int frameworkType;
    int deviceType;
    // 1 on Windows 7, 0 on an older Windows; -1 until the analysis or the commit probed it.
    int winVersion;
    bool labMode;
    bool deviceSelectable;
    bool deviceChanged;
    QString storedVersion;
    QString target;
    QString programFiles;
    QString serviceBrokerPath;
    QString gpibDriverPath;

public slots:
    // The commit; the batch and automatic runs call it without showing the dialog.
    void okClicked() override;

protected slots:
    void kvaChecked(bool on) override;
    void kvbChecked(bool on) override;
    void kva66Checked(bool on) override;
    void optionsClicked() override;
    void usbClicked() override;

private:
    // kvabutt, kva66butt, kvbbutt, kvbCheck and lxibutt together.
    void setDeviceWidgetsEnabled(bool enabled);
    // Checks or opens the device choices for the stored or requested target.
    void preselectDevice();
    // Shows "SW Options..." on a simulation PC whose master file can be read.
    void offerOptionsEditor();
};
