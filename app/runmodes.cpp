#include "app/runmodes.h"
#include "app/bringtofront.h"
#include "tool/CToolDialog.h"
#include "platform/settingsstore.h"
#include "app/batchfile.h"
#include "core/devices.h"
#include "platform/host.h"
#include "platform/textmode.h"
#include "tool/messagebox.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Every line of the batch file is handed to the option parser as a one-option command
// line, in pieces of at most 31 characters. The file is closed before the commit: a script
// that waits on our message boxes may delete or rename it meanwhile (Windows refuses that
// while it is open).
void runBatchFile(TextModeReader &batchFile)
{
    CToolDialog dialog;
    std::string line;
    while (batchFile.readPiece(line, 31)) {
        line = batchOption(line);
        char *arguments[] = {nullptr, line.data()};
        dialog.parseOptions(2, arguments);
    }
    batchFile.close();
    dialog.okClicked();
}

void runCommandLineBatch(int argc, char **argv)
{
    CToolDialog dialog;
    dialog.parseOptions(argc, argv);
    dialog.okClicked();
}

void showDialog(CToolDialog &dialog)
{
    bringToFront(&dialog);
    dialog.exec();
}

// A request that stays is run again by every later "-auto", over whatever was configured since.
Message requestKept(const QString &request, const Failure &failure)
{
    return {Message::Kind::Warning, QStringLiteral("warning"),
            QStringLiteral("The automatic installation of %1 has run, but its request \"T&O AutoInstall\" could not "
                           "be removed (%2). Every later \"-auto\" run will install %1 again, replacing any "
                           "configuration made since: remove the value \"T&O AutoInstall\" from that key.")
                .arg(request, QString::fromStdString(failure.reason))};
}

} // namespace

int runTool(int argc, char **argv)
{
    // A host the program cannot use is reported and left alone; the exit code stays 0.
    if (const auto reason = host::unusableReason()) {
        std::fprintf(stderr, "kvxtool: %s\n", reason->c_str());
        return 0;
    }
    if (TextModeReader batchFile("INSTALL.CFG", TextModeReader::Reading::AsWritten); batchFile.isOpen()) {
        runBatchFile(batchFile);
        return 0;
    }
    if (argc > 2 || (argc == 2 && argv[1] && std::strcmp(argv[1], "-update") == 0)) {
        runCommandLineBatch(argc, argv);
        return 0;
    }

    SettingsStore settings;
    const QString autoInstall = settings.value(QStringLiteral("T&O AutoInstall"));
    const QString hostName = settings.value(QStringLiteral("T&O Host"));
    const char *argument = argc >= 2 ? argv[1] : nullptr;

    CToolDialog dialog;
    if (argument && std::strcmp(argument, "-usb") == 0) {
        if (dialog.analyse(AnalysisRequest::device(QLatin1String(StickTarget))))
            dialog.exec();
    } else if (argument && std::strcmp(argument, "-auto") == 0) {
        if (!autoInstall.isEmpty() && hostName.isEmpty()) {
            // The device the word asks for; a word that names none installs nothing.
            const Device *device = findDevice(&Device::autoInstallWord, autoInstall.toStdString());
            if (device && dialog.analyse(AnalysisRequest::device(QLatin1String(device->target)))) {
                dialog.okClicked();
                if (const auto removed = settings.remove(QStringLiteral("T&O AutoInstall")); !removed)
                    showMessage(requestKept(autoInstall, removed.failure()), nullptr);
            }
        } else if (dialog.analyse(AnalysisRequest())) { // "-auto" with nothing to install: a plain analysis
            showDialog(dialog);
        }
    } else if (dialog.analyse(argument)) {
        showDialog(dialog);
    }
    return 0;
}
