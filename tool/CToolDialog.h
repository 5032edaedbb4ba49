#pragma once

#include "forms/CToolBase.h"
#include "core/configuration.h"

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
    // Host code (Host::Code).
    int probeHost();
    // 1 on Windows 7, else 0.
    int probeWindows();
    // Regenerates the installed-options file for the configuration's device from the master
    // file. False when the master file cannot be read, or when the new file cannot be written;
    // the reason of the latter goes to writeFailure when one is given.
    static bool writeInstalledOptions(const Configuration &configuration, QString *writeFailure = nullptr);

    // The configuration the dialog holds: the device of the checked radio button (a KVB with
    // kvbCheck's variant) and its deviceType, else none and the last deviceType; hostType and
    // winVersion as they stand; the LXI support of lxibutt, always on with a device that needs
    // it. This and the widget mappings below live in configurationwidgets.cpp.
    Configuration chosenConfiguration() const;
    // The widgets show the configuration: lxibutt its LXI support.
    void showConfiguration(const Configuration &configuration);

    // The state of the run, in the order the run fills it.
    bool showFrameworkHint;
    bool runAudioAnalyzer;
    int hostType; // Host::Code
    int frameworkType;
    int deviceType; // DeviceType::Code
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
    // Checks the device's radio button, whose handler runs at once, then sets a KVB's variant.
    void checkDevice(const Device &device);
    // The host of the checked host radio button; a simulation PC when none of the five
    // maker's hosts is checked.
    int chosenHost() const;
    // Checks the radio button that shows the host code.
    void checkHost(int host);

    // kvabutt, kva66butt, kvbbutt, kvbCheck and lxibutt together.
    void setDeviceWidgetsEnabled(bool enabled);
    // Checks or opens the device choices for the stored or requested target.
    void preselectDevice();
    // Shows "SW Options..." on a simulation PC whose master file can be read.
    void offerOptionsEditor();
};
