#pragma once

#include "core/framework.h"
#include "core/hosts.h"
#include "core/windowsversion.h"

#include <QString>

#include <optional>

namespace core {

// The device the dialog shows chosen, if any; a KVB's variant is the view model's kvbVariant.
enum class DeviceButton { None, Kva, Kva66, Kvb };

// The framework the dialog shows, which only displays what the analysis found.
enum class FrameworkButton { BaseSuite, Vortan, NotInstalled, VortanNew };

// The installation-information dialog's view model: the state of the run and what the dialog
// shows, as values. The analysis and the device handlers take one and give one back; the dialog
// reads itself into one and shows one (tool/configurationwidgets.cpp maps it onto the widgets).
struct ToolViewModel
{
    // The state of the run.
    bool showFrameworkHint = false;
    bool runAudioAnalyzer = false;
    Host::Code hostType = Host::OemFileUnreadable;
    Framework frameworkType = Framework::None;
    WindowsVersion winVersion = WindowsVersion::NotProbed;
    bool labMode = false;
    bool deviceSelectable = false;
    bool deviceChanged = false;
    QString storedVersion;
    // The device word of the run: the stored "T&O Target", or the one the caller asked for.
    QString target;
    QString programFiles;
    QString serviceBrokerPath;
    QString gpibDriverPath;

    // The device choice: the device, a KVB's variant and LXI support, each chosen and selectable.
    DeviceButton device = DeviceButton::None;
    int kvbVariant = 0;
    bool kvaEnabled = true;
    bool kva66Enabled = true;
    bool kvbEnabled = true;
    bool kvbVariantEnabled = true;
    bool lxiChecked = false;
    bool lxiEnabled = true;

    // The buttons: options, cancel and stick.
    bool optionsEnabled = true;
    bool optionsShown = true;
    bool cancelShown = true;
    bool stickShown = true;

    // What only ever changes one way; nullopt or false: as it was.
    std::optional<FrameworkButton> frameworkChecked;
    std::optional<Host::Code> hostChecked;     // the host shown chosen
    bool hostButtonsEnabled = false;           // the six hosts were made selectable
    std::optional<QString> windowsVersionText; // the Windows version as the dialog shows it
};

} // namespace core
