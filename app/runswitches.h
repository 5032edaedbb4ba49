#pragma once

// The switches that say how a run reports rather than what it does: "-quiet", "-check" and
// "-log:PATH". They are taken out of the command line before the run mode is chosen, so that
// "-auto -quiet" is the automatic mode and "-update -quiet" the batch of "-update" alone.

#include <QString>
#include <QStringList>

#include <vector>

inline const char *const QuietSwitch = "-quiet";
inline const char *const CheckSwitch = "-check";
inline const char *const LogSwitch = "-log:";

struct RunSwitches
{
    // argv[0] and every argument that is no run switch, in order, for the run mode.
    std::vector<char *> arguments;
    bool quiet = false;
    bool check = false;
    QString logPath; // the last "-log:" names it; empty: a new log in the temporary folder
    // Run switches that cannot be taken ("-log:" without a path), as the log names them.
    QStringList notTaken;
};

RunSwitches takeRunSwitches(int argc, char **argv);

// True when the argument is an option of some run mode: the option parser's, "-usb", "-auto",
// "-lab", "-dev:" with a word, or a run switch.
bool isProgramOption(const char *argument);

// The argument, quoted, with why the run does not take it: no option at all, or an option that
// this run mode does not take.
QString describeArgument(const char *argument);
// The arguments after argv[0], quoted, as the log shows them.
QString describeArguments(const std::vector<char *> &arguments);
