// The commit: record the configuration in the registry, run the embedded analyzer where
// needed, advise, regenerate options, clear the test bench.

#include "core/commit.h"
#include "core/devices.h"
#include "core/installedoptions.h"
#include "core/installedoptionsfile.h"
#include "core/registryfile.h"
#include "core/runlog.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/hostpath.h"
#include "platform/textmode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

const char *const TestBench = "C:\\KVA\\Testbench\\";

// A box of the commit: the warning icon whatever the title.
void warn(const Tell &tell, const char *title, const QString &text)
{
    tell(Message{Message::Kind::Warning, QString::fromLatin1(title), text});
}

// Writes a new file into the private folder, whole (regedit must not import half a
// configuration, nor the analyzer start half a program).
Result<> writeNewFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)
        || file.write(bytes) != bytes.size())
        return Failure{file.errorString().toStdString()};
    return {};
}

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

// Imports the file with the registry editor, then reads back what it sets: "regedit /s" tells
// nothing of its outcome, and without administrator rights the configuration never arrives.
// True when every value read back as imported.
bool importRegistryFile(const QString &path, const RegistryRecords &records, const Tell &tell)
{
    const auto imported = host::importRegistryFile(path.toStdString());
    // A failure the host can name is told as it is: running as administrator would not mend it.
    if (!imported) {
        runlog::note(QStringLiteral("registry editor: ") + QString::fromStdString(imported.failure().reason));
        warn(tell, "warning",
             QStringLiteral("The configuration is not in the registry: %1.\n\nPlease mend that and "
                            "run this tool again.")
                 .arg(QString::fromStdString(imported.failure().reason)));
        return false;
    }
    runlog::note(*imported == host::RegistryImport::Ran ? QStringLiteral("registry editor: ran")
                                                        : QStringLiteral("registry editor: there is none to run"));
    // Where there was no editor to run, nothing arrived: the first key is the one missing.
    const std::optional<QString> missing =
        *imported == host::RegistryImport::Ran ? keyNotInRegistry(records) : firstKeyOf(records);
    runlog::note(missing ? QStringLiteral("read back: %1 does not hold the values imported").arg(*missing)
                         : QStringLiteral("read back: every value as imported"));
    if (missing)
        warn(tell, "warning",
             QStringLiteral("The configuration is not in the registry: %1 does not hold the values this "
                            "tool imported.\n\nThis tool must run as administrator.")
                 .arg(*missing));
    return !missing;
}

// The analyzer did not run, and the user would otherwise take the commit for complete.
void tellAnalyzerDidNotRun(const Tell &tell, const QString &why)
{
    warn(tell, "warning",
         QStringLiteral("The analyzer did not run: %1.\n\nPlease name a temporary folder that has room and "
                        "from which programs may start, and run this tool again.")
             .arg(why));
}

// What became of the embedded analyzer.
enum class AnalyzerRun { Ended, MayStillRun, DidNotRun };

// Extracts the embedded analyzer into the private folder and runs it; why tells why it did not run.
AnalyzerRun runEmbeddedAnalyzer(const QTemporaryDir &privateFolder, const QString &temporaryPath, QString &why)
{
    const QString path = privateFolder.filePath(QStringLiteral("AUDIOANALYZER.exe"));
    QFile resource(QStringLiteral(":/AUDIOANALYZER.EXE"));
    Result<> written =
        resource.open(QIODevice::ReadOnly) ? writeNewFile(path, resource.readAll()) : Failure{resource.errorString().toStdString()};
    if (written && !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        written = Failure{"it cannot be made a program"};
    if (!written) {
        why = QStringLiteral("it could not be written (%1: %2)")
                  .arg(QDir::toNativeSeparators(temporaryPath), QString::fromStdString(written.failure().reason));
        return AnalyzerRun::DidNotRun;
    }
    runlog::note(QStringLiteral("analyzer: extracted to %1").arg(QDir::toNativeSeparators(path)));

    QProcess process;
    process.start(path, QStringList());
    if (process.waitForStarted(30000)) {
        runlog::note(QStringLiteral("analyzer: started"));
        if (process.waitForFinished(30000)) {
            runlog::note(process.exitStatus() == QProcess::NormalExit
                             ? QStringLiteral("analyzer: ended with exit code %1").arg(process.exitCode())
                             : QStringLiteral("analyzer: ended by a crash"));
            return AnalyzerRun::Ended;
        }
        runlog::note(QStringLiteral("analyzer: did not end within 30 s; it is left running, and its file stays"));
        return AnalyzerRun::MayStillRun;
    }
    // A start that took longer than the wait may still succeed.
    if (process.error() != QProcess::FailedToStart) {
        runlog::note(QStringLiteral("analyzer: had not started after 30 s; it may still start, and its file stays"));
        return AnalyzerRun::MayStillRun;
    }
    // A temporary folder from which no program may start: mounted noexec, or barred by a policy.
    why = QStringLiteral("it could not be started from %1 (%2)")
              .arg(QDir::toNativeSeparators(temporaryPath), process.errorString());
    return AnalyzerRun::DidNotRun;
}

// What became of the registry and the analyzer.
struct RecordAndRun
{
    bool recorded = false;      // every value read back as imported
    bool analyzerEnded = false; // the analyzer was asked to run, ran and ended
    QString analyzerNotRun;     // why the analyzer, asked to run, did not; empty when it did
};

// Writes and imports the registry file, then runs the embedded analyzer if asked, both in a
// private folder: nobody else can swap the files between writing and using them.
RecordAndRun recordAndRunAnalyzer(const Configuration &configuration, bool runAnalyzer, const Tell &tell)
{
    RecordAndRun outcome;
    const RegistryRecords records = registryRecords(configuration);
    runlog::note(QStringLiteral("registry file:\n") + QString::fromUtf8(registryFileText(records)).trimmed());
    // Qt reports a temporary path that does not exist as an empty one.
    const QString temporaryPath = QDir::tempPath();
    const auto noPrivateFolder = [&](const QString &reason) {
        tellRegistryFileNotWritten(tell, reason);
        if (runAnalyzer)
            outcome.analyzerNotRun = QStringLiteral("it could not be written (%1)").arg(reason);
        return outcome;
    };
    if (temporaryPath.isEmpty())
        return noPrivateFolder(QStringLiteral("the temporary folder does not exist"));
    QTemporaryDir privateFolder(temporaryPath + QStringLiteral("/kvxtool-XXXXXX"));
    if (!privateFolder.isValid())
        return noPrivateFolder(QDir::toNativeSeparators(temporaryPath) + QStringLiteral(": ") + privateFolder.errorString());
    const QString registryFile = privateFolder.filePath(QStringLiteral("registry.reg"));
    const Result<> written = writeNewFile(
        registryFile, QByteArray::fromStdString(toTextModeBytes(registryFileText(records).toStdString())));
    if (written)
        outcome.recorded = importRegistryFile(registryFile, records, tell);
    else
        tellRegistryFileNotWritten(tell, QDir::toNativeSeparators(temporaryPath) + QStringLiteral(": ")
                                             + QString::fromStdString(written.failure().reason));
    QFile::remove(registryFile);
    // A copy that may still be running stays; one that ran or never did goes with the folder.
    if (runAnalyzer) {
        const AnalyzerRun run = runEmbeddedAnalyzer(privateFolder, temporaryPath, outcome.analyzerNotRun);
        outcome.analyzerEnded = run == AnalyzerRun::Ended;
        privateFolder.setAutoRemove(run != AnalyzerRun::MayStillRun);
    }
    return outcome;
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
// Deletes the plain files of the test bench, then removes the folder and each parent that
// became empty, up to the drive. A test bench reached through a link, junction or other
// reparse point belongs to another place and is left alone; an entry inside that is a link
// goes itself, never what it points to. The folders are opened from the drive down, each
// within the one above, so that one swapped for a link after it was looked at leads nowhere
// else. Each listed entry goes by its own name within the opened test bench: a name is never
// joined into a path, which a "\" in it would lead elsewhere. False when a file stayed, or the
// test bench was there and left alone.
bool clearTestBench()
{
    const QString bench = QLatin1String(TestBench);
    std::vector<std::string> names; // below the drive
    for (const QString &name : bench.mid(3).chopped(1).split(QLatin1Char('\\')))
        names.push_back(name.toStdString());
    host::FolderChain chain = host::openFolderChain(hostPath(bench.left(3)).toStdString(), names, false);
    if (!chain.back()->isOpen()) {
        const QFileInfo entry(hostPath(bench.chopped(1)));
        if (!entry.exists() && !entry.isSymLink()) {
            runlog::note(QStringLiteral("test bench %1: not there, nothing to clear").arg(bench));
            return true;
        }
        runlog::note(QStringLiteral("test bench %1: left alone: %2")
                         .arg(bench, QString::fromStdString(chain.back()->lastError())));
        return false;
    }
    const host::Folder &opened = *chain.back();
    bool cleared = true;
    for (const QFileInfo &entry : QDir(hostPath(bench)).entryInfoList()) {
        const QString name = entry.fileName();
        if (opened.removeFile(name.toStdString()))
            runlog::note(QStringLiteral("test bench: removed %1").arg(name));
        else if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        else if (entry.isDir() && !entry.isSymLink())
            runlog::note(QStringLiteral("test bench: the folder %1 stays").arg(name));
        else {
            runlog::note(
                QStringLiteral("test bench: %1 stays: %2").arg(name, QString::fromStdString(opened.lastError())));
            cleared = false;
        }
    }
    host::removeFolders(chain);
    runlog::note(QFileInfo::exists(hostPath(bench)) ? QStringLiteral("test bench %1: stays").arg(bench)
                                                    : QStringLiteral("test bench %1: removed").arg(bench));
    return cleared;
}

} // namespace

CommitOutcome commitConfiguration(const Configuration &configuration, const CommitFacts &facts, const Tell &tell)
{
    CommitOutcome outcome;
    const bool analyzerHost = configuration.hostType == Host::Qmb7 || configuration.hostType == Host::Qmb9;
    const bool runAnalyzer = configuration.winVersion == WindowsVersion::Older && analyzerHost
                             && facts.runAudioAnalyzer;
    if (!runAnalyzer)
        runlog::note(QStringLiteral("analyzer: not run (only with the analyzer asked for, on a QMB7 or QMB9 "
                                    "older than Windows 7)"));
    const RecordAndRun recorded = recordAndRunAnalyzer(configuration, runAnalyzer, tell);
    if (!recorded.recorded)
        outcome.failed.push_back(CommitOutcome::Step::Registry);
    if (!recorded.analyzerNotRun.isEmpty()) {
        runlog::note(QStringLiteral("analyzer: did not run: ") + recorded.analyzerNotRun);
        tellAnalyzerDidNotRun(tell, recorded.analyzerNotRun);
    }
    if (runAnalyzer && !recorded.analyzerEnded)
        outcome.failed.push_back(CommitOutcome::Step::Analyzer);

    if (facts.showFrameworkHint)
        if (const char *advice = frameworkAdvice(facts.framework, configuration.hostType))
            warn(tell, "warning", QString::fromLatin1(advice));

    if (configuration.hostType != Host::SimulationPc || !facts.deviceChanged)
        runlog::note(QStringLiteral("installed options: not regenerated: no simulated device was changed"));
    else {
        // The registry names the new device from now on, so no later run regenerates the file:
        // a failure must be told now.
        const Result<bool> written = regenerateInstalledOptions(configuration);
        const QString file = QStringLiteral("installed options %1: ").arg(QLatin1String(InstalledOptions::Path));
        if (!written) {
            runlog::note(file + QStringLiteral("not written: ") + QString::fromStdString(written.failure().reason));
            outcome.failed.push_back(CommitOutcome::Step::InstalledOptions);
        } else {
            runlog::note(file
                         + (*written ? QStringLiteral("written for the new device")
                                     : QStringLiteral("left as they are: the options master file cannot be read")));
        }
        if (!written)
            warn(tell, "warning",
                 QStringLiteral("The installed options of the new device could not be written to %1:\n%2")
                     .arg(QLatin1String(InstalledOptions::Path), QString::fromStdString(written.failure().reason)));
        else if (*written)
            warn(tell, "information",
                 QStringLiteral("Installed simulated device was changed. "
                                "Please run this tool again in order to change simulated options."));
    }

    if (!isKvb(configuration.deviceType))
        runlog::note(QStringLiteral("test bench: not cleared: no KVB is configured"));
    else if (facts.cancellable)
        runlog::note(QStringLiteral("test bench: not cleared: the stored configuration may be cancelled"));
    else if (!clearTestBench())
        outcome.failed.push_back(CommitOutcome::Step::TestBench);
    runlog::note(QStringLiteral("commit: ") + describeOutcome(outcome));
    return outcome;
}

QString describeOutcome(const CommitOutcome &outcome)
{
    if (outcome.failed.empty())
        return QStringLiteral("every step succeeded");
    QStringList steps;
    for (const CommitOutcome::Step step : outcome.failed) {
        switch (step) {
        case CommitOutcome::Step::Registry: steps << QStringLiteral("the registry"); break;
        case CommitOutcome::Step::Analyzer: steps << QStringLiteral("the analyzer"); break;
        case CommitOutcome::Step::InstalledOptions: steps << QStringLiteral("the installed-options file"); break;
        case CommitOutcome::Step::TestBench: steps << QStringLiteral("the test bench"); break;
        }
    }
    return QStringLiteral("these steps did not succeed: ") + steps.join(QStringLiteral(", "));
}
