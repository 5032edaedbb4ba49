// The commit: record the configuration in the registry, run the embedded analyzer where
// needed, advise, regenerate options, clear the test bench.

#include "core/commit.h"
#include "core/devices.h"
#include "core/installedoptions.h"
#include "core/installedoptionsfile.h"
#include "core/registryfile.h"
#include "core/runlog.h"
#include "platform/awaitedrun.h"
#include "platform/bytetext.h"
#include "platform/failuretext.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/hostpath.h"
#include "platform/privatefolder.h"
#include "platform/registryeditor.h"
#include "platform/registrywrite.h"
#include "platform/textmode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace core {

namespace {

const platform::WindowsPath TestBench{"C:\\KVA\\Testbench\\"};

// A box of the commit: the warning icon whatever the title.
void warn(const Tell &tell, const char *title, const QString &text)
{
    tell(Message{Message::Kind::Warning, QString::fromLatin1(title), text});
}

// What the registry file and the analyzer are named in the private folder.
const char *const RegistryFileName = "registry.reg";
const char *const AnalyzerName = "AUDIOANALYZER.exe";
// How long the analyzer may take to start, and then to finish.
constexpr unsigned long AnalyzerLimitMs = 30000;

// Nothing was imported because the registry file could not be written: the user would
// otherwise never learn that the configuration did not arrive.
void tellRegistryFileNotWritten(const Tell &tell, const QString &reason)
{
    warn(tell, "warning",
         QStringLiteral("The configuration is not in the registry: the registry file could not be "
                        "written (%1).\n\nPlease make room in the temporary folder, or name one that can "
                        "be written, and run this tool again.")
             .arg(reason));
}

// Tells why the configuration read back from the registry is not the one imported: the host
// names why the key cannot be written where it can (its access list, a read-only hive), which
// running as administrator may not mend.
void tellNotInRegistry(const Tell &tell, const QString &key)
{
    const QString below = key.section(QLatin1Char('\\'), 1);
    if (const Result<> writable = platform::machineKeyWritable(below.toStdWString()); !writable) {
        warn(tell, "warning",
             QStringLiteral("The configuration did not arrive whole: %1 cannot be written (%2). Nothing further "
                            "was changed.\n\nPlease run this tool as administrator, or give the administrators full "
                            "control of that key, and run it again.")
                 .arg(key, reasonText(writable.failure())));
        return;
    }
    warn(tell, "warning",
         QStringLiteral("The configuration is not in the registry: %1 does not hold the values this "
                        "tool imported.\n\nThis tool must run as administrator.")
             .arg(key));
}

// Imports the registry file with the registry editor, then reads back what it sets: "regedit /s"
// tells nothing of its outcome, and without administrator rights the configuration never arrives.
StepOutcome importRegistryFile(platform::PrivateFolder &folder, const RegistryRecords &records, const Tell &tell)
{
    const auto imported = platform::importRegistryFile(folder.folder(), RegistryFileName);
    // An editor that may still run may still read the file: it stays, named with its folder.
    if (imported && *imported == platform::RegistryImport::EditorStillRunning) {
        folder.keep(RegistryFileName);
        runlog::note(QStringLiteral("registry editor: still running after 60 s, could not be ended"));
        const Result<std::string> editor = platform::registryEditorPath();
        warn(tell, "warning",
             QStringLiteral("The configuration may not be in the registry: the registry editor %1 did not end "
                            "within 60 seconds and could not be ended. The registry file stays in %2.\n\n"
                            "Please end it, remove that folder, and run this tool again.")
                 .arg(editor ? QString::fromStdString(*editor) : QString(),
                      QString::fromStdString(folder.folder().path())));
        return StepOutcome::Failed;
    }
    (void)folder.removeFile(RegistryFileName); // one that stays is tried again as the folder goes
    // A failure the host can name is told as it is: running as administrator would not mend it.
    if (!imported) {
        runlog::note(QStringLiteral("registry editor: ") + reasonText(imported.failure()));
        warn(tell, "warning",
             QStringLiteral("The configuration is not in the registry: %1.\n\nPlease mend that and "
                            "run this tool again.")
                 .arg(reasonText(imported.failure())));
        return StepOutcome::Failed;
    }
    // Where there was no editor to run, nothing arrived, and no right would have mended it.
    if (*imported == platform::RegistryImport::NoEditor) {
        const Result<std::string> editor = platform::registryEditorPath();
        const QString notFound = editor ? QString() : reasonText(editor.failure());
        runlog::note(QStringLiteral("registry editor: not found: ") + notFound);
        warn(tell, "warning",
             QStringLiteral("The configuration is not in the registry: the registry editor was not found (%1).\n\n"
                            "Please mend that and run this tool again.")
                 .arg(notFound));
        return StepOutcome::Failed;
    }
    runlog::note(QStringLiteral("registry editor: ran"));
    if (const std::optional<QString> missing = keyNotInRegistry(records)) {
        runlog::note(QStringLiteral("read back: %1 does not hold the values imported").arg(*missing));
        tellNotInRegistry(tell, *missing);
        return StepOutcome::Failed;
    }
    runlog::note(QStringLiteral("read back: every value as imported"));
    return StepOutcome::Done;
}

// Writes and imports the registry file in the private folder, then removes it.
StepOutcome recordConfiguration(platform::PrivateFolder &folder, const RegistryRecords &records, const Tell &tell)
{
    const QByteArray text = registryFileText(records);
    runlog::note(QStringLiteral("registry file, in %1:\n").arg(QString::fromStdString(folder.folder().path()))
                 + latin1Text(text).trimmed());
    const Result<> written = folder.writeFile(RegistryFileName, toTextModeBytes(text.toStdString()));
    if (!written) {
        tellRegistryFileNotWritten(tell, QString::fromStdString(folder.temporaryPath()) + QStringLiteral(": ")
                                             + reasonText(written.failure()));
        return StepOutcome::Failed;
    }
    return importRegistryFile(folder, records, tell);
}

// The analyzer did not run, and the user would otherwise take the commit for complete.
void tellAnalyzerDidNotRun(const Tell &tell, const QString &why, const QString &leftBehind = QString())
{
    warn(tell, "warning",
         QStringLiteral("The analyzer did not run: %1.\n\nPlease name a temporary folder that has room and "
                        "from which programs may start, and run this tool again.")
                 .arg(why)
             + leftBehind);
}

// Extracts the embedded analyzer into the private folder and runs it there, awaited within its
// limits; every end but its own within them is told. Its copy goes once the process is gone.
StepOutcome runEmbeddedAnalyzer(platform::PrivateFolder &folder, const Tell &tell)
{
    const QString temporaryPath = QString::fromStdString(folder.temporaryPath());
    QFile resource(QStringLiteral(":/AUDIOANALYZER.EXE"));
    const Result<> written = resource.open(QIODevice::ReadOnly)
                                 ? folder.writeFile(AnalyzerName, resource.readAll().toStdString(), true)
                                 : failureOf(resource.errorString());
    if (!written) {
        runlog::note(QStringLiteral("analyzer: not written: ") + reasonText(written.failure()));
        tellAnalyzerDidNotRun(
            tell, QStringLiteral("it could not be written (%1: %2)").arg(temporaryPath, reasonText(written.failure())));
        return StepOutcome::Failed;
    }
    runlog::note(QStringLiteral("analyzer: extracted to ")
                 + QDir::toNativeSeparators(QString::fromStdString(folder.folder().path()) + QLatin1Char('/')
                                            + QLatin1String(AnalyzerName)));
    const auto run = platform::runProgramAwaited(folder.folder(), AnalyzerName, AnalyzerLimitMs, AnalyzerLimitMs);
    if (!run)
        runlog::note(QStringLiteral("analyzer: not started: ") + reasonText(run.failure()));
    else if (run->end == platform::ProgramEnd::Ended)
        runlog::note(QStringLiteral("analyzer: started, ended with exit code %1").arg(run->exitCode));
    else
        runlog::note(run->end == platform::ProgramEnd::EndedAtLimit
                         ? QStringLiteral("analyzer: started, still running after 30 s, ended")
                         : QStringLiteral("analyzer: started, still running after 30 s, could not be ended"));
    // Where what it started could not be held with it, only its own end was awaited.
    const QString unheld = run && !run->descendantsHeld
                               ? QStringLiteral("\n\nWhat the analyzer started could not be awaited or ended with it "
                                                "(this tool runs in a job of another program's, which lets nothing "
                                                "out): it may still run.")
                               : QString();
    if (!unheld.isEmpty())
        runlog::note(QStringLiteral("analyzer: what it started could not be held with it, and may still run"));
    if (run && run->end == platform::ProgramEnd::StillRunning) {
        // A program that may still run keeps its copy.
        folder.keep(AnalyzerName);
        warn(tell, "warning",
             QStringLiteral("The analyzer did not finish within 30 seconds and could not be ended: its copy stays "
                            "in %1.\n\nPlease end it, remove that folder, and run this tool again.")
                     .arg(QString::fromStdString(folder.folder().path()))
                 + unheld);
        return StepOutcome::Failed;
    }
    // The process is gone: its copy goes, or stays named with the folder that holds it.
    const Result<> removed = folder.removeFile(AnalyzerName);
    if (!removed) {
        folder.keep(AnalyzerName);
        runlog::note(QStringLiteral("analyzer: its copy could not be removed: ") + reasonText(removed.failure()));
    }
    const QString leftBehind =
        removed ? QString()
                : QStringLiteral("\n\nIts copy could not be removed (%1): please remove the folder %2.")
                      .arg(reasonText(removed.failure()), QString::fromStdString(folder.folder().path()));
    if (!run) {
        // A temporary folder from which no program may start: mounted noexec, or barred by a policy.
        tellAnalyzerDidNotRun(
            tell, QStringLiteral("it could not be started from %1 (%2)").arg(temporaryPath, reasonText(run.failure())),
            leftBehind);
        return StepOutcome::Failed;
    }
    if (run->end == platform::ProgramEnd::EndedAtLimit) {
        warn(tell, "warning",
             QStringLiteral("The analyzer did not finish within 30 seconds and was ended.\n\n"
                            "Please run this tool again.")
                 + unheld + leftBehind);
        return StepOutcome::Failed;
    }
    // It finished: the commit goes on, and the user learns what may still run or stays.
    if (!unheld.isEmpty() || !leftBehind.isEmpty())
        warn(tell, "warning", QStringLiteral("The analyzer finished.") + unheld + leftBehind);
    return StepOutcome::Done;
}

const char *frameworkAdvice(Framework framework, Host::Code hostType)
{
    switch (framework) {
    case Framework::None:
        return "Please install the 'T&O VORTAN 3.1.18.21' framework.\n\n"
               "After that, please install the new KVA Firmware.";
    case Framework::BaseSuite:
        if (hostType == Host::SimulationPc)
            return "Please update the installed 'T&O BaseSuite' framework\n"
                   "to the 'T&O VORTAN 3.1.18.21' framework.\n\n"
                   "After that, please install the new KVA Firmware.";
        return "Please install the KVA Firmware Verion 2.0 update CD on this device.\n\n"
               "After that, you must run this tool again!";
    case Framework::Vortan2:
    case Framework::Vortan2From20081116:
        return "Please update the installed 'T&O VORTAN' framework\n"
               "to the 'T&O VORTAN 3.1.18.21' framework.\n\n"
               "After that, please install the new KVA Firmware.";
    default:
        return nullptr;
    }
}
// Deletes the plain files of the test bench (hidden and system files stay, as a listing leaves
// them out), then removes the folder and each parent that became empty, up to the drive. A test bench reached through a
// link, junction or other reparse point belongs to another place and is left alone; an entry inside that is a link goes
// itself, never what it points to. The folders are opened from the drive down, each within the one above, so that one
// swapped for a link after it was looked at leads nowhere else. Each listed entry goes by its own name within the
// opened test bench: a name is never joined into a path, which a "\" in it would lead elsewhere. Failed when a file
// stayed, or the test bench was there and left alone; each removal goes into the run's log.
StepOutcome clearTestBench()
{
    const QString bench = windowsText(TestBench);
    Result<platform::FolderChain> chain = platform::openFolderChain(TestBench);
    if (!chain) {
        const QFileInfo entry(hostPath(windowsPath(bench.chopped(1))));
        if (!entry.exists() && !entry.isSymLink()) {
            runlog::note(QStringLiteral("test bench %1: not there, nothing to clear").arg(bench));
            return StepOutcome::Done;
        }
        runlog::note(QStringLiteral("test bench %1: left alone: %2").arg(bench, reasonText(chain.failure())));
        return StepOutcome::Failed;
    }
    const platform::Folder &opened = chain->back();
    StepOutcome cleared = StepOutcome::Done;
    // A test bench that cannot be listed is cleared of nothing, and stays.
    const auto entries = opened.entries();
    for (const platform::FolderEntry &entry : entries ? *entries : std::vector<platform::FolderEntry>()) {
        const QString name = QString::fromStdString(entry.name);
        if (entry.hidden || entry.system
            || (entry.kind != platform::FolderEntry::Kind::File && entry.kind != platform::FolderEntry::Kind::Link)) {
            runlog::note(QStringLiteral("test bench: %1 stays (a folder, or hidden or a system entry)").arg(name));
        } else if (const Result<> removed = opened.removeFile(entry.name); removed) {
            runlog::note(QStringLiteral("test bench: removed %1").arg(name));
        } else {
            runlog::note(QStringLiteral("test bench: %1 stays: %2").arg(name, reasonText(removed.failure())));
            cleared = StepOutcome::Failed;
        }
    }
    runlog::note(platform::removeFolders(*chain) ? QStringLiteral("test bench %1: removed").arg(bench)
                                                 : QStringLiteral("test bench %1: stays").arg(bench));
    return cleared;
}

} // namespace

CommitOutcome commitConfiguration(const Configuration &configuration, const CommitFacts &facts, const Tell &tell)
{
    CommitOutcome outcome;
    // The registry file and the analyzer are written, checked and used in a private folder,
    // through what was made and opened: nobody else can swap them between writing and using.
    auto made = platform::PrivateFolder::make();
    std::unique_ptr<platform::PrivateFolder> privateFolder = made ? std::move(*made) : nullptr;
    if (privateFolder) {
        outcome.registry = recordConfiguration(*privateFolder, registryRecords(configuration), tell);
    } else {
        tellRegistryFileNotWritten(tell, reasonText(made.failure()));
        outcome.registry = StepOutcome::Failed;
    }
    const bool arrived = outcome.registry == StepOutcome::Done;
    // Each later step is due or not as before; for a configuration that did not arrive whole
    // none changes anything: they would act on a device the registry does not name.
    const auto perform = [&](StepOutcome &step, const std::function<StepOutcome()> &act) {
        step = arrived ? act() : StepOutcome::Skipped;
    };

    const bool analyzerHost = configuration.hostType == Host::Qmb7 || configuration.hostType == Host::Qmb9;
    if (configuration.winVersion == WindowsVersion::Older && analyzerHost && facts.runAudioAnalyzer)
        perform(outcome.analyzer, [&] { return runEmbeddedAnalyzer(*privateFolder, tell); });
    privateFolder.reset(); // gone with what it holds

    if (facts.showFrameworkHint)
        if (const char *advice = frameworkAdvice(facts.framework, configuration.hostType))
            warn(tell, "warning", QString::fromLatin1(advice));

    if (configuration.hostType == Host::SimulationPc && facts.deviceChanged)
        perform(outcome.installedOptions, [&] {
            // The registry names the new device from now on, so no later run regenerates the
            // file: a failure must be told now.
            const Result<OptionsRegeneration> written = regenerateInstalledOptions(configuration);
            const QString file = QStringLiteral("installed options %1: ").arg(windowsText(InstalledOptions::Path));
            if (!written) {
                runlog::note(file + QStringLiteral("not written: ") + reasonText(written.failure()));
                warn(tell, "warning",
                     QStringLiteral("The installed options of the new device could not be written to %1:\n%2")
                         .arg(windowsText(InstalledOptions::Path), reasonText(written.failure())));
                return StepOutcome::Failed;
            }
            switch (*written) {
            case OptionsRegeneration::NoMaster:
                runlog::note(file + QStringLiteral("left as they are: there is no options master file"));
                return StepOutcome::NotDue;
            case OptionsRegeneration::MasterUnreadable:
                // They still name the old device: a failure, in the log and the exit code; the
                // boxes stay as they have always been.
                runlog::note(file
                             + QStringLiteral("not written: the options master file %1 cannot be read")
                                   .arg(windowsText(InstalledOptions::MasterPath)));
                return StepOutcome::Failed;
            case OptionsRegeneration::Written: break;
            }
            warn(tell, "information",
                 QStringLiteral("Installed simulated device was changed. "
                                "Please run this tool again in order to change simulated options."));
            return StepOutcome::Done;
        });

    if (isKvb(configuration.deviceType) && !facts.cancellable)
        perform(outcome.testBench, [] { return clearTestBench(); });
    runlog::note(QStringLiteral("commit: ") + describeOutcome(outcome));
    return outcome;
}

bool everyStepSucceeded(const CommitOutcome &outcome)
{
    for (const StepOutcome step : {outcome.registry, outcome.analyzer, outcome.installedOptions, outcome.testBench})
        if (step == StepOutcome::Failed || step == StepOutcome::Skipped)
            return false;
    return true;
}

QString describeOutcome(const CommitOutcome &outcome)
{
    const auto word = [](StepOutcome step) {
        switch (step) {
        case StepOutcome::NotDue: return QStringLiteral("not due");
        case StepOutcome::Done: return QStringLiteral("done");
        case StepOutcome::Failed: return QStringLiteral("FAILED");
        case StepOutcome::Skipped: return QStringLiteral("skipped (the configuration did not arrive whole)");
        }
        return QString();
    };
    return QStringLiteral("%1; registry %2, analyzer %3, installed options %4, test bench %5")
        .arg(everyStepSucceeded(outcome) ? QStringLiteral("every step succeeded")
                                         : QStringLiteral("a step did not succeed"),
             word(outcome.registry), word(outcome.analyzer), word(outcome.installedOptions), word(outcome.testBench));
}

} // namespace core
