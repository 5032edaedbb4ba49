#pragma once

#include "core/message.h"
#include "core/toolviewmodel.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace core {

// What the caller asks the analysis for: a plain analysis, the lab mode (host buttons
// selectable, device choices open), or a device by its target word ("USB" for the stick mode;
// any word, also an empty or unknown one, replaces the stored target).
struct AnalysisRequest
{
    enum class Kind { Plain, Lab, Device };
    Kind kind = Kind::Plain;
    QString target; // the word of a device request

    static AnalysisRequest device(const QString &target) { return {Kind::Device, target}; }
    // The command line's argument: "-lab", "-dev:" followed by the word, else (also null) plain.
    static AnalysisRequest fromArgument(const char *argument);
};

// What the analysis reads from the host, all at once.
struct AnalysisFacts
{
    Host::Code host = Host::SimulationPc;
    WindowsVersion windows = WindowsVersion::Older;
    // The settings "T&O LxiSupport", "T&O Version" and "T&O Target"; empty when absent.
    QString lxiSupport;
    QString storedVersion;
    QString storedTarget;
    // Last modified; nullopt when the file is not there.
    std::optional<QDateTime> serviceBroker; // the old platform server
    std::optional<QDateTime> gpibDriver;    // the 3.18 firmware's GPIB driver
    bool oldFirmware = false;               // the old firmware's start file is there
    bool firmware318 = false;               // the 3.18 firmware's start file is there
    bool masterFileExists = false;          // the options master file
    bool masterFileOpens = false;           // ... and can be opened for reading as a file
};

// Reads the facts from the probes, the settings store and the files.
AnalysisFacts readAnalysisFacts();

// The outcome: the dialog as the analysis leaves it, and the refusal to show when an old
// firmware or framework is in the way (the dialog then keeps what was set before it).
struct Analysis
{
    ToolViewModel view;
    std::optional<Message> refusal;
};

// Decides from the facts and the request what the dialog, as it stands, becomes.
Analysis analysePreconditions(const AnalysisFacts &facts, const AnalysisRequest &request, ToolViewModel state);

} // namespace core
