#pragma once

#include "core/configuration.h"
#include "core/framework.h"
#include "core/message.h"

#include <vector>

// What the run knows besides the configuration it commits.
struct CommitFacts
{
    Framework framework;
    bool showFrameworkHint; // advise on the framework after the configuration
    bool runAudioAnalyzer;  // extract and run the embedded analyzer on an XP QMB7 or QMB9
    bool deviceChanged;     // the user changed the device after the analysis
    // A configuration stored by this version can still be cancelled; the test bench of a KVB
    // is cleared only for one that cannot.
    bool cancellable;
};

// The steps of a commit that did not succeed, in the order they ran; each is named in the run's
// log. Empty when every one did.
struct CommitOutcome
{
    enum class Step {
        Registry,         // the configuration is not in the registry, or not all of it
        Analyzer,         // the embedded analyzer did not run, or did not end in time
        InstalledOptions, // the simulated device's installed-options file was not written
        TestBench,        // a file of the test bench stayed, or the test bench was left alone
    };
    std::vector<Step> failed;
};

// "every step succeeded", or the steps that did not, in words.
QString describeOutcome(const CommitOutcome &outcome);

// Records the configuration in the registry and reads it back, runs the embedded analyzer
// where it is needed, advises on the framework, regenerates a simulated device's installed
// options and clears a KVB's test bench. Each thing the user must learn is told as it happens;
// what it does and finds goes into the run's log.
CommitOutcome commitConfiguration(const Configuration &configuration, const CommitFacts &facts, const Tell &tell);
