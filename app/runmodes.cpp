#include "app/runmodes.h"
#include "app/batchfile.h"
#include "app/bringtofront.h"
#include "app/runswitches.h"
#include "core/analysisreport.h"
#include "core/commit.h"
#include "core/devices.h"
#include "core/runlog.h"
#include "core/version.h"
#include "platform/failuretext.h"
#include "platform/host.h"
#include "platform/settingsstore.h"
#include "platform/textmode.h"
#include "tool/CToolDialog.h"
#include "tool/messagebox.h"

#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace core;

namespace {

// What a finished batch or automatic run came to. A refusal the batch went past is told as such
// only when the commit then succeeded whole: one that committed nothing, or failed, says so.
RunExit::Code outcomeOf(const CToolDialog &dialog)
{
    const RunExit::Code commit = !dialog.commitOutcome                       ? RunExit::NoDevice
                                 : everyStepSucceeded(*dialog.commitOutcome) ? RunExit::Committed
                                                                             : RunExit::StepFailed;
    if (!dialog.preconditionsRefused)
        return commit;
    if (commit != RunExit::Committed)
        runlog::note(QStringLiteral("the precondition checks refused, and the commit did not succeed: the exit code "
                                    "tells the commit"));
    return commit == RunExit::Committed ? RunExit::Refused : commit;
}

// A run without windows that cannot go on: nothing was done.
RunExit::Code nothingDone(RunExit::Code code, const QString &why)
{
    runlog::note(QStringLiteral("nothing done: ") + why);
    std::fprintf(stderr, "kvxtool: nothing done: %s\n", why.toLocal8Bit().constData());
    return code;
}

// The arguments a command-line batch does not take, each as the log names it.
QStringList notTakenByBatch(const std::vector<char *> &arguments)
{
    QStringList notTaken;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (!CToolDialog::takesOption(arguments[i]))
            notTaken << describeArgument(arguments[i]);
    return notTaken;
}

// A line of the batch file in the pieces the parser takes it in, at most 31 characters each.
struct BatchLine
{
    std::vector<std::string> options; // each piece's option, newline left out
    bool comment = false;             // blank or beginning with ";"
};

struct BatchFile
{
    std::vector<BatchLine> lines;
    bool readFailed = false;
};

// The line's text without its newline.
std::string lineText(const BatchLine &line)
{
    std::string text;
    for (const std::string &option : line.options)
        text += option == "\n" ? std::string() : option;
    return text;
}

std::string withoutTrailingBlanks(const BatchLine &line)
{
    const std::string text = lineText(line);
    return text.substr(0, text.find_last_not_of(" \t") + 1);
}

// "-quiet" asks for a run without windows; a script's "echo -quiet" leaves a blank before the
// line end, which must not bring back boxes that wait on nobody.
bool asksForQuiet(const BatchLine &line)
{
    return !line.comment && withoutTrailingBlanks(line) == QuietSwitch;
}

bool isOnlyBlanks(const BatchLine &line)
{
    return !line.comment && withoutTrailingBlanks(line).empty();
}

// The batch file as the parser takes it: every line in pieces of at most 31 characters. The
// file is closed before anything is done with it: a script that waits on our message boxes may
// delete or rename it meanwhile (Windows refuses that while it is open).
BatchFile readBatchFile(TextModeReader &file)
{
    BatchFile batch;
    std::string piece;
    bool lineStarts = true;
    Result<bool> read = file.readPiece(piece, 31);
    for (; read && *read; read = file.readPiece(piece, 31)) {
        if (lineStarts)
            batch.lines.push_back({{}, piece == "\n" || piece.front() == ';'});
        batch.lines.back().options.push_back(batchOption(piece));
        lineStarts = !piece.empty() && piece.back() == '\n';
    }
    batch.readFailed = !read;
    if (batch.readFailed)
        runlog::note(QStringLiteral("INSTALL.CFG could not be read to its end"));
    file.close();
    return batch;
}

// What a run does with the lines: the pieces the parser gets, and, for a run without windows,
// what it does not take. Without -quiet every piece but the "-quiet" line reaches the parser, as
// it always has: a piece of a long comment line that is exactly an option still counts there. A
// run without windows leaves comments (blank lines included) out, and refuses a comment line
// with such a piece rather than commit something other than the run with boxes would.
struct BatchPlan
{
    std::vector<std::string> options;
    QStringList notTaken;
};

BatchPlan planBatch(const BatchFile &batch, bool quiet)
{
    BatchPlan plan;
    for (const BatchLine &line : batch.lines) {
        if (asksForQuiet(line))
            continue;
        const bool comment = line.comment || (quiet && isOnlyBlanks(line));
        if (comment) {
            for (const std::string &option : line.options)
                runlog::note(QStringLiteral("INSTALL.CFG: comment ")
                             + runlog::quoted(QString::fromLocal8Bit(option.c_str())));
            if (quiet) {
                for (std::size_t i = 1; i < line.options.size(); ++i)
                    if (CToolDialog::takesOption(line.options[i].c_str()))
                        plan.notTaken << QStringLiteral("the comment line %1, whose piece %2 a run with boxes takes "
                                                        "as an option")
                                             .arg(runlog::quoted(QString::fromLocal8Bit(lineText(line).c_str())),
                                                  runlog::quoted(QString::fromLocal8Bit(line.options[i].c_str())));
                continue;
            }
        } else {
            for (const std::string &option : line.options)
                if (!CToolDialog::takesOption(option.c_str()))
                    plan.notTaken << describeArgument(option.c_str());
        }
        plan.options.insert(plan.options.end(), line.options.begin(), line.options.end());
    }
    return plan;
}

int runBatchFile(TextModeReader &file, const RunSwitches &switches)
{
    const BatchFile batch = readBatchFile(file);
    const bool quietLine = std::any_of(batch.lines.begin(), batch.lines.end(), asksForQuiet);
    const bool quiet = switches.quiet || quietLine;
    if (quietLine)
        runlog::note(QStringLiteral("INSTALL.CFG asks for a run without windows (-quiet)"));
    if (switches.arguments.size() > 1)
        runlog::note(QStringLiteral("the command line is not looked at while INSTALL.CFG decides: ")
                     + describeArguments(switches.arguments));
    BatchPlan plan = planBatch(batch, quiet);
    if (quiet) {
        showMessagesAsBoxes(false);
        if (batch.readFailed)
            return nothingDone(RunExit::NotAnOption, QStringLiteral("INSTALL.CFG cannot be read to its end"));
        if (switches.arguments.size() > 1)
            return nothingDone(RunExit::NotAnOption,
                               QStringLiteral("the command line is not looked at while INSTALL.CFG is in the working "
                                              "folder: ")
                                   + describeArguments(switches.arguments));
        if (!plan.notTaken.isEmpty())
            return nothingDone(RunExit::NotAnOption,
                               QStringLiteral("INSTALL.CFG holds ") + plan.notTaken.join(QStringLiteral(", ")));
    }

    CToolDialog dialog;
    for (std::string &option : plan.options) {
        char *arguments[] = {nullptr, option.data()};
        dialog.parseOptions(2, arguments);
    }
    dialog.okClicked();
    return quiet ? outcomeOf(dialog) : RunExit::Committed;
}

int runCommandLineBatch(const RunSwitches &switches)
{
    std::vector<char *> arguments = switches.arguments;
    if (switches.quiet) {
        if (const QStringList notTaken = notTakenByBatch(arguments); !notTaken.isEmpty())
            return nothingDone(RunExit::NotAnOption,
                               QStringLiteral("the command line holds ") + notTaken.join(QStringLiteral(", ")));
    }
    CToolDialog dialog;
    dialog.parseOptions(int(arguments.size()), arguments.data());
    dialog.okClicked();
    return switches.quiet ? outcomeOf(dialog) : RunExit::Committed;
}

void showDialog(CToolDialog &dialog)
{
    runlog::note(QStringLiteral("the dialog is shown"));
    bringToFront(&dialog);
    const int result = dialog.exec();
    runlog::note(result == QDialog::Accepted ? QStringLiteral("the dialog was closed with OK")
                                             : QStringLiteral("the dialog was closed without OK"));
}

// A request that stays is run again by every later "-auto", over whatever was configured since.
Message requestKept(const QString &request, const Failure &failure)
{
    return {Message::Kind::Warning, QStringLiteral("warning"),
            QStringLiteral("The automatic installation of %1 has run, but its request \"T&O AutoInstall\" could not "
                           "be removed (%2). Every later \"-auto\" run will install %1 again, replacing any "
                           "configuration made since: remove the value \"T&O AutoInstall\" from that key.")
                .arg(request, reasonText(failure))};
}

// The automatic installation the settings ask for: the device the word names, committed without
// a window.
int runAutoInstallation(const QString &autoInstall, SettingsStore &settings, bool quiet)
{
    const Device *device = findDevice(&Device::autoInstallWord, autoInstall.toStdString());
    if (!device) {
        // A word that names no device installs nothing.
        runlog::note(
            QStringLiteral("\"T&O AutoInstall\" \"%1\" names no device: nothing is installed").arg(autoInstall));
        return quiet ? RunExit::NoDevice : RunExit::Committed;
    }
    CToolDialog dialog;
    if (!dialog.analyse(AnalysisRequest::device(QLatin1String(device->target)))) {
        runlog::note(QStringLiteral("the automatic installation is not committed; \"T&O AutoInstall\" stays"));
        return quiet ? RunExit::Refused : RunExit::Committed;
    }
    dialog.okClicked();
    // The request is what makes a later "-auto" install again: it stays while the configuration
    // did not arrive in the registry (the commit's own messages have told that).
    if (!dialog.commitOutcome || dialog.commitOutcome->registry != StepOutcome::Done) {
        runlog::note(QStringLiteral("the configuration did not arrive in the registry: \"T&O AutoInstall\" stays"));
        return quiet ? outcomeOf(dialog) : RunExit::Committed;
    }
    const Result<> removed = settings.remove(QStringLiteral("T&O AutoInstall"));
    if (removed)
        runlog::note(QStringLiteral("setting \"T&O AutoInstall\": removed"));
    else
        showMessage(requestKept(autoInstall, removed.failure()), nullptr);
    if (!quiet)
        return RunExit::Committed;
    const RunExit::Code outcome = outcomeOf(dialog);
    return outcome == RunExit::Committed && !removed ? RunExit::StepFailed : outcome;
}

// The modes that need the command line's single argument and the settings store: "-usb",
// "-auto" and the interactive dialog.
int runWithArgument(const RunSwitches &switches)
{
    const char *argument = switches.arguments.size() >= 2 ? switches.arguments[1] : nullptr;
    const bool quiet = switches.quiet;
    const QString named = argument ? runlog::quoted(QString::fromLocal8Bit(argument)) : QStringLiteral("no argument");
    if (quiet && argument && !isProgramOption(argument))
        return nothingDone(RunExit::NotAnOption,
                           QStringLiteral("the command line holds ") + describeArgument(argument));

    SettingsStore settings;
    const QString autoInstall = settings.value(QStringLiteral("T&O AutoInstall"));
    const QString hostName = settings.value(QStringLiteral("T&O Host"));

    if (argument && std::strcmp(argument, "-usb") == 0) {
        runlog::note(QStringLiteral("run mode: the stick (-usb)"));
        if (quiet)
            return nothingDone(RunExit::NeedsDialog, QStringLiteral("the stick mode (-usb) needs the dialog"));
        CToolDialog dialog;
        if (dialog.analyse(AnalysisRequest::device(QLatin1String(StickTarget)))) {
            runlog::note(QStringLiteral("the dialog is shown"));
            dialog.exec();
        }
        return RunExit::Committed;
    }
    if (argument && std::strcmp(argument, "-auto") == 0) {
        runlog::note(
            QStringLiteral("settings: \"T&O AutoInstall\" %1, \"T&O Host\" %2")
                .arg(autoInstall.isEmpty() ? QStringLiteral("not set")
                                           : QLatin1Char('"') + autoInstall + QLatin1Char('"'),
                     hostName.isEmpty() ? QStringLiteral("not set") : QLatin1Char('"') + hostName + QLatin1Char('"')));
        if (!autoInstall.isEmpty() && hostName.isEmpty()) {
            runlog::note(
                QStringLiteral("run mode: the automatic installation (-auto with \"T&O AutoInstall\" set and no "
                               "\"T&O Host\")"));
            return runAutoInstallation(autoInstall, settings, quiet);
        }
        runlog::note(QStringLiteral("run mode: interactive (-auto with nothing to install)"));
        if (quiet)
            return nothingDone(
                RunExit::NeedsDialog,
                autoInstall.isEmpty()
                    ? QStringLiteral("-auto: no automatic installation is asked for (\"T&O AutoInstall\" is "
                                     "not set), and the interactive dialog it would show needs a window")
                    : QStringLiteral("-auto: a host computer's configuration is stored (\"T&O Host\"), so the "
                                     "automatic installation does not apply, and the interactive dialog it "
                                     "would show needs a window"));
        CToolDialog dialog;
        if (dialog.analyse(AnalysisRequest())) // "-auto" with nothing to install: a plain analysis
            showDialog(dialog);
        return RunExit::Committed;
    }
    runlog::note(QStringLiteral("run mode: interactive (%1)").arg(named));
    if (quiet)
        return nothingDone(RunExit::NeedsDialog, QStringLiteral("the interactive mode needs the dialog"));
    if (argument && !isProgramOption(argument))
        runlog::note(QStringLiteral("the analysis takes %1 as no argument").arg(named));
    CToolDialog dialog;
    if (dialog.analyse(argument))
        showDialog(dialog);
    return RunExit::Committed;
}

// "-check": the probe and the precondition analysis, nothing changed, the facts and the verdict
// on standard output and in the log.
int runCheck(const RunSwitches &switches)
{
    runlog::note(QStringLiteral("run mode: the preconditions only (-check); INSTALL.CFG is not read"));
    if (switches.arguments.size() > 1)
        return nothingDone(RunExit::NotAnOption,
                           QStringLiteral("-check takes no other argument: ") + describeArguments(switches.arguments));
    // What the probe notes and what the analysis found, on standard output as in the log.
    runlog::echoToStandardOutput(true);
    const AnalysisFacts facts = readAnalysisFacts();
    const Analysis analysis = analysePreconditions(facts, AnalysisRequest(), ToolViewModel());
    for (const QString &line : analysisFactLines(facts) + analysisDecisionLines(facts, analysis))
        runlog::note(line);
    runlog::echoToStandardOutput(false);
    return analysis.refusal ? RunExit::Refused : RunExit::Committed;
}

int runMode(const RunSwitches &switches)
{
    // A host the program cannot use is reported and left alone.
    if (const Result<> usable = platform::hostUsable(); !usable) {
        std::fprintf(stderr, "kvxtool: %s\n", usable.failure().reason.c_str());
        runlog::note(reasonText(usable.failure()));
        return switches.quiet || switches.check ? RunExit::NotAnOption : RunExit::Committed;
    }
    showMessagesAsBoxes(!switches.quiet);
    if (!switches.notTaken.isEmpty()) {
        runlog::note(QStringLiteral("not taken: ") + switches.notTaken.join(QStringLiteral(", ")));
        if (switches.quiet || switches.check)
            return nothingDone(RunExit::NotAnOption, QStringLiteral("the command line holds ")
                                                         + switches.notTaken.join(QStringLiteral(", ")));
    }
    if (switches.check)
        return runCheck(switches);

    const QString batchPath = QDir::current().absoluteFilePath(QStringLiteral("INSTALL.CFG"));
    Result<TextModeReader> batchFile = TextModeReader::open("INSTALL.CFG", TextModeReader::Reading::AsWritten);
    if (batchFile) {
        runlog::note(QStringLiteral("run mode: the batch file %1").arg(QDir::toNativeSeparators(batchPath)));
        return runBatchFile(*batchFile, switches);
    }
    if (batchFile.failure().kind != Failure::Kind::NotThere) {
        runlog::note(
            QStringLiteral("%1 is there but cannot be read as a file").arg(QDir::toNativeSeparators(batchPath)));
        if (switches.quiet)
            return nothingDone(RunExit::NotAnOption, QStringLiteral("INSTALL.CFG cannot be read"));
        runlog::note(QStringLiteral("the batch-file mode is skipped"));
    }
    const std::vector<char *> &arguments = switches.arguments;
    if (arguments.size() > 2 || (arguments.size() == 2 && arguments[1] && std::strcmp(arguments[1], "-update") == 0)) {
        runlog::note(arguments.size() > 2 ? QStringLiteral("run mode: the command-line batch (more than one argument)")
                                          : QStringLiteral("run mode: the command-line batch (-update alone)"));
        return runCommandLineBatch(switches);
    }
    return runWithArgument(switches);
}

} // namespace

int runTool(int argc, char **argv)
{
    const RunSwitches switches = takeRunSwitches(argc, argv);
    runlog::open(switches.logPath);
    runlog::note(QStringLiteral("kvxtool %1, command line: %2")
                     .arg(QLatin1String(ToolVersion), describeArguments(std::vector<char *>(argv, argv + argc))));
    runlog::note(QStringLiteral("working folder: ") + QDir::toNativeSeparators(QDir::currentPath()));
    if (switches.quiet)
        runlog::note(QStringLiteral("a run without windows (-quiet): its messages go to standard error, its outcome to "
                                    "the exit code"));
    const int code = runMode(switches);
    runlog::note(QStringLiteral("exit code %1").arg(code));
    runlog::close();
    return code;
}
