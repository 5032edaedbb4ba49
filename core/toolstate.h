#pragma once

#include "core/framework.h"
#include "core/hosts.h"
#include "core/windowsversion.h"

#include <QString>

#include <optional>

// The radio button of the device group that is checked; the KVB variant is kvbCheck's index.
enum class DeviceButton { None, Kva, Kva66, Kvb };

// The framework radio buttons, which only display what the analysis found.
enum class FrameworkButton { BaseSuite, Vortan, NotInstalled, VortanNew };

// The installation-information dialog as values: the state of the run and what its widgets
// show. The analysis and the device handlers take one and give one back; the dialog reads its
// widgets into one and shows one.
struct ToolState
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

    // The device choice: kvabutt, kva66butt, kvbbutt, kvbCheck, lxibutt.
    DeviceButton device = DeviceButton::None;
    int kvbVariant = 0;
    bool kvaEnabled = true;
    bool kva66Enabled = true;
    bool kvbEnabled = true;
    bool kvbVariantEnabled = true;
    bool lxiChecked = false;
    bool lxiEnabled = true;

    // The buttons: optionsbutt, cancelbutt, stickbutt.
    bool optionsEnabled = true;
    bool optionsShown = true;
    bool cancelShown = true;
    bool stickShown = true;

    // What only ever changes one way; nullopt or false: as it was.
    std::optional<FrameworkButton> frameworkChecked;
    std::optional<Host::Code> hostChecked; // the host button that shows this code
    bool hostButtonsEnabled = false;       // the six host buttons were made selectable
    std::optional<QString> windowsLabel;   // winLabel's text
};
