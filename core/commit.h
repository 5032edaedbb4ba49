#pragma once

#include "core/configuration.h"
#include "core/framework.h"
#include "core/message.h"

namespace core {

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

// What became of each step of a commit that can fail, for a caller that reports it beyond the
// boxes (a run's log, its exit code).
enum class StepOutcome {
    NotDue, // the configuration does not ask for it
    Done,
    Failed,  // told
    Skipped, // left out since the configuration did not arrive whole
};
struct CommitOutcome
{
    StepOutcome registry = StepOutcome::NotDue; // recorded and read back whole
    StepOutcome analyzer = StepOutcome::NotDue;
    StepOutcome installedOptions = StepOutcome::NotDue;
    StepOutcome testBench = StepOutcome::NotDue; // Done: cleared as far as it could be
};

// True when every step that was due was done: the configuration read back whole, the analyzer
// ended by itself, the installed options written, the test bench cleared.
bool everyStepSucceeded(const CommitOutcome &outcome);
// What became of the steps, in words: "every step succeeded; registry done, ...".
QString describeOutcome(const CommitOutcome &outcome);

// Records the configuration in the registry and reads it back, runs the embedded analyzer
// where it is needed, advises on the framework, regenerates a simulated device's installed
// options and clears a KVB's test bench. Each thing the user must learn is told as it happens.
// A configuration that did not arrive whole changes nothing further: the analyzer, the
// installed options and the test bench are left as they are, and only the advice is given. What
// it does and finds goes into the run's log.
CommitOutcome commitConfiguration(const Configuration &configuration, const CommitFacts &facts, const Tell &tell);

} // namespace core
