#pragma once

#include "forms/CToolBase.h"
#include "core/analysis.h"
#include "core/commit.h"
#include "core/configuration.h"
#include "core/framework.h"
#include "core/toolviewmodel.h"

#include <QString>

#include <optional>

// The "KVA Installation Information" dialog and the state of one configuration run: what
// the host probe found, what the analysis decided, what the user or the command line chose.
class CToolDialog : public CToolBase
{
    Q_OBJECT

public:
    CToolDialog();
    ~CToolDialog() override;

    // Applies command-line options (argv[1] to argv[argc - 1]); always true. Each is noted in
    // the run's log, taken or ignored.
    bool parseOptions(int argc, char **argv);
    // True when parseOptions has an effect for the argument.
    static bool takesOption(const char *argument);
    // Prepares the dialog for this host; false when a refusal message was shown. The argument
    // is the command line's: "-lab", "-dev:" and a target word, or anything else for neither.
    bool analyse(const char *argument);
    bool analyse(const core::AnalysisRequest &request);
    core::Host::Code probeHost();
    core::WindowsVersion probeWindows();
    // Regenerates the installed-options file for the configuration's device from the master
    // file. False when the master file cannot be read or the new file cannot be written. The
    // commit does not call it: it tells why a new file could not be written, which this answer
    // leaves out, so it calls the core's regenerateInstalledOptions itself (core/commit.cpp).
    static bool writeInstalledOptions(const core::Configuration &configuration);

    // The configuration the dialog holds: the device of the checked radio button (a KVB with
    // kvbCheck's variant) and its deviceType, else none and the last deviceType; hostType and
    // winVersion as they stand; the LXI support of lxibutt, always on with a device that needs
    // it. This and the widget mappings below live in configurationwidgets.cpp.
    core::Configuration chosenConfiguration() const;
    // The widgets show the configuration: lxibutt its LXI support.
    void showConfiguration(const core::Configuration &configuration);
    // The run's fields and what the widgets show, as values.
    core::ToolViewModel viewModel() const;
    // Sets the fields and the widgets to the view model; the device handlers do not run again.
    void showViewModel(const core::ToolViewModel &view);

    // The state of the run, in the order the run fills it.
    bool showFrameworkHint;
    bool runAudioAnalyzer;
    core::Host::Code hostType;
    core::Framework frameworkType;
    int deviceType; // DeviceType::Code
    core::WindowsVersion winVersion;
    bool labMode;
    bool deviceSelectable;
    bool deviceChanged;
    QString storedVersion;
    QString target; // the stored "T&O Target", or the device word the caller asked for
    QString programFiles;
    QString serviceBrokerPath;
    QString gpibDriverPath;

    // What the run came to, for a run that tells its outcome by its exit code: an analysis
    // refused, and how the last commit went (none while nothing was committed).
    bool preconditionsRefused = false;
    std::optional<core::CommitOutcome> commitOutcome;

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
    void checkDevice(const core::Device &device);
    // The host of the checked host radio button; a simulation PC when none of the five
    // maker's hosts is checked.
    core::Host::Code chosenHost() const;
    // A device radio button was checked or unchecked.
    void deviceToggled(core::DeviceButton button, bool on);
};
