#include "app/runswitches.h"
#include "core/runlog.h"
#include "tool/CToolDialog.h"

#include <cstring>

RunSwitches takeRunSwitches(int argc, char **argv)
{
    RunSwitches switches;
    for (int i = 0; i < argc; ++i) {
        const char *argument = argv[i];
        if (i == 0 || !argument) {
            switches.arguments.push_back(argv[i]);
        } else if (std::strcmp(argument, QuietSwitch) == 0) {
            switches.quiet = true;
        } else if (std::strcmp(argument, CheckSwitch) == 0) {
            switches.check = true;
        } else if (std::strncmp(argument, LogSwitch, std::strlen(LogSwitch)) == 0) {
            const QString path = QString::fromLocal8Bit(argument + std::strlen(LogSwitch));
            if (path.isEmpty())
                switches.notTaken << core::runlog::quoted(QString::fromLocal8Bit(argument))
                                         + QStringLiteral(" (names no file)");
            else
                switches.logPath = path;
        } else {
            switches.arguments.push_back(argv[i]);
        }
    }
    return switches;
}

bool isProgramOption(const char *argument)
{
    if (!argument)
        return false;
    for (const char *option : {"-usb", "-auto", "-lab", QuietSwitch, CheckSwitch})
        if (std::strcmp(argument, option) == 0)
            return true;
    return CToolDialog::takesOption(argument) || std::strncmp(argument, "-dev:", 5) == 0
           || (std::strncmp(argument, LogSwitch, std::strlen(LogSwitch)) == 0 && argument[std::strlen(LogSwitch)]);
}

QString describeArgument(const char *argument)
{
    return core::runlog::quoted(QString::fromLocal8Bit(argument ? argument : ""))
           + (isProgramOption(argument) ? QStringLiteral(" (an option this run mode does not take)")
                                        : QStringLiteral(" (not an option)"));
}

QString describeArguments(const std::vector<char *> &arguments)
{
    QStringList quoted;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        quoted << core::runlog::quoted(QString::fromLocal8Bit(arguments[i] ? arguments[i] : ""));
    return quoted.isEmpty() ? QStringLiteral("none") : quoted.join(QLatin1Char(' '));
}
