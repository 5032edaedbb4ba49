// The commit: record the configuration in the registry, run the embedded analyzer where
// needed, advise, regenerate options, clear the test bench.

#include "core/commit.h"
#include "core/devices.h"
#include "core/installedoptions.h"
#include "core/installedoptionsfile.h"
#include "core/registryfile.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/hostpath.h"
#include "platform/textmode.h"

#include <QDir>
#include <QFile>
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
void importRegistryFile(const QString &path, const RegistryRecords &records, const Tell &tell)
{
    const auto imported = host::importRegistryFile(path.toStdString());
    // A failure the host can name is told as it is: running as administrator would not mend it.
    if (!imported) {
        warn(tell, "warning",
             QStringLiteral("The configuration is not in the registry: %1.\n\nPlease mend that and "
                            "run this tool again.")
                 .arg(QString::fromStdString(imported.failure().reason)));
        return;
    }
    // Where there was no editor to run, nothing arrived: the first key is the one missing.
    const std::optional<QString> missing =
        *imported == host::RegistryImport::Ran ? keyNotInRegistry(records) : firstKeyOf(records);
    if (missing)
        warn(tell, "warning",
             QStringLiteral("The configuration is not in the registry: %1 does not hold the values this "
                            "tool imported.\n\nThis tool must run as administrator.")
                 .arg(*missing));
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

    QProcess process;
    process.start(path, QStringList());
    if (process.waitForStarted(30000))
        return process.waitForFinished(30000) ? AnalyzerRun::Ended : AnalyzerRun::MayStillRun;
    // A start that took longer than the wait may still succeed.
    if (process.error() != QProcess::FailedToStart)
        return AnalyzerRun::MayStillRun;
    // A temporary folder from which no program may start: mounted noexec, or barred by a policy.
    why = QStringLiteral("it could not be started from %1 (%2)")
              .arg(QDir::toNativeSeparators(temporaryPath), process.errorString());
    return AnalyzerRun::DidNotRun;
}

// Writes and imports the registry file, then runs the embedded analyzer if asked, both in a
// private folder: nobody else can swap the files between writing and using them. The reason the
// analyzer did not run, when it was asked to and did not, else an empty string.
QString recordAndRunAnalyzer(const Configuration &configuration, bool runAnalyzer, const Tell &tell)
{
    const RegistryRecords records = registryRecords(configuration);
    // Qt reports a temporary path that does not exist as an empty one.
    const QString temporaryPath = QDir::tempPath();
    const auto noPrivateFolder = [&](const QString &reason) {
        tellRegistryFileNotWritten(tell, reason);
        return runAnalyzer ? QStringLiteral("it could not be written (%1)").arg(reason) : QString();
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
        importRegistryFile(registryFile, records, tell);
    else
        tellRegistryFileNotWritten(tell, QDir::toNativeSeparators(temporaryPath) + QStringLiteral(": ")
                                             + QString::fromStdString(written.failure().reason));
    QFile::remove(registryFile);
    QString why;
    // A copy that may still be running stays; one that ran or never did goes with the folder.
    if (runAnalyzer)
        privateFolder.setAutoRemove(runEmbeddedAnalyzer(privateFolder, temporaryPath, why) != AnalyzerRun::MayStillRun);
    return why;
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
// them out), then removes the folder and each parent that became empty, up to the drive. A test bench reached through a link, junction or other
// reparse point belongs to another place and is left alone; an entry inside that is a link
// goes itself, never what it points to. The folders are opened from the drive down, each
// within the one above, so that one swapped for a link after it was looked at leads nowhere
// else. Each listed entry goes by its own name within the opened test bench: a name is never
// joined into a path, which a "\" in it would lead elsewhere.
void clearTestBench()
{
    const QString bench = QLatin1String(TestBench);
    std::vector<std::string> names; // below the drive
    for (const QString &name : bench.mid(3).chopped(1).split(QLatin1Char('\\')))
        names.push_back(name.toStdString());
    host::FolderChain chain = host::openFolderChain(hostPath(bench.left(3)).toStdString(), names, false);
    if (!chain.back()->isOpen())
        return;
    const host::Folder &opened = *chain.back();
    for (const host::FolderEntry &entry : opened.entries())
        if (!entry.hidden && !entry.system
            && (entry.kind == host::FolderEntry::Kind::File || entry.kind == host::FolderEntry::Kind::Link))
            opened.removeFile(entry.name);
    host::removeFolders(chain);
}

} // namespace

void commitConfiguration(const Configuration &configuration, const CommitFacts &facts, const Tell &tell)
{
    const bool analyzerHost = configuration.hostType == Host::Qmb7 || configuration.hostType == Host::Qmb9;
    const QString analyzerDidNotRun = recordAndRunAnalyzer(
        configuration, configuration.winVersion == WindowsVersion::Older && analyzerHost && facts.runAudioAnalyzer, tell);
    if (!analyzerDidNotRun.isEmpty())
        tellAnalyzerDidNotRun(tell, analyzerDidNotRun);

    if (facts.showFrameworkHint)
        if (const char *advice = frameworkAdvice(facts.framework, configuration.hostType))
            warn(tell, "warning", QString::fromLatin1(advice));

    if (configuration.hostType == Host::SimulationPc && facts.deviceChanged) {
        // The registry names the new device from now on, so no later run regenerates the file:
        // a failure must be told now.
        const Result<bool> written = regenerateInstalledOptions(configuration);
        if (!written)
            warn(tell, "warning",
                 QStringLiteral("The installed options of the new device could not be written to %1:\n%2")
                     .arg(QLatin1String(InstalledOptions::Path), QString::fromStdString(written.failure().reason)));
        else if (*written)
            warn(tell, "information",
                 QStringLiteral("Installed simulated device was changed. "
                                "Please run this tool again in order to change simulated options."));
    }

    if (isKvb(configuration.deviceType) && !facts.cancellable)
        clearTestBench();
}
