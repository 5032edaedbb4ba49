#include "app/runmodes.h"
#include "app/bringtofront.h"
#include "tool/CToolDialog.h"
#include "platform/settingsstore.h"
#include "app/batchfile.h"
#include "core/devices.h"
#include "platform/host.h"
#include "platform/textmode.h"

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

// The analysis argument that goes with a requested automatic installation; empty for a word
// that names no device.
std::string automaticInstallationArgument(const QString &word)
{
    const Device *device = findDevice(&Device::autoInstallWord, word.toStdString());
    return device ? std::string("-dev:") + device->target : std::string();
}

} // namespace

int runTool(int argc, char **argv)
{
    // A host the program cannot use is reported and left alone; the exit code stays 0.
    if (const auto reason = host::unusableReason()) {
        std::fprintf(stderr, "kvxtool: %s\n", reason->c_str());
        return 0;
    }
    if (TextModeReader batchFile("INSTALL.CFG"); batchFile.isOpen()) {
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
        if (dialog.analyse("-dev:USB"))
            dialog.exec();
    } else if (argument && std::strcmp(argument, "-auto") == 0) {
        if (!autoInstall.isEmpty() && hostName.isEmpty()) {
            const std::string request = automaticInstallationArgument(autoInstall);
            if (!request.empty() && dialog.analyse(request.c_str())) {
                dialog.okClicked();
                settings.remove(QStringLiteral("T&O AutoInstall"));
            }
        } else if (dialog.analyse("-auto")) {
            showDialog(dialog);
        }
    } else if (dialog.analyse(argument)) {
        showDialog(dialog);
    }
    return 0;
}
