/*
 * Builds the batch text that runs the setups in list order from the autoinstall folder on drive D
 * and then restarts the machine. One unusable name gives up the whole script: startScript returns
 * an empty array and explains why through problem.
 */
#include "startscript.h"

#include <algorithm>

namespace {

// cmd.exe expands these even inside quotes ("!" with delayed expansion); no quoting keeps them.
const QString Unquotable = QStringLiteral("%^!\"");
// Separators and operators of cmd.exe, harmless inside quotes.
const QString NeedsQuotes = QStringLiteral(" \t&|<>(),;=");

bool containsAny(const QString &text, const QString &characters)
{
    for (const QChar c : characters)
        if (text.contains(c))
            return true;
    return false;
}

} // namespace

QByteArray startScript(const QStringList &setupFileNames, QString *problem)
{
    QByteArray script = "timeout /t 30\r\nd:\r\ncd autoinstall\r\n";
    for (int i = 0; i < setupFileNames.size(); ++i) {
        const QString &name = setupFileNames[i];
        const bool latin1 = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 256; });
        // Past this check toLatin1 loses nothing, as each character is below 256. A refusal writes
        // through problem, so it must not be null.
        if (!latin1 || containsAny(name, Unquotable)) {
            *problem = QStringLiteral("The start script cannot call \"%1\": the name %2. "
                                      "Please rename the file and choose it again.")
                           .arg(name, latin1 ? QStringLiteral("holds %, ^, ! or \", which cmd.exe changes")
                                             : QStringLiteral("has characters the script's code page cannot hold"));
            return QByteArray();
        }
        // A name such as "setup 3.exe" is written with quotes, "setup.exe" without.
        const QByteArray called = containsAny(name, NeedsQuotes) ? '"' + name.toLatin1() + '"' : name.toLatin1();
        // The switch follows the position: the third name gets /i0, the others /i, so reordering
        // the list changes how a setup is called.
        script += "call " + called + (i == 2 ? " /i0" : " /i") + "\r\n";
    }
    return script + "shutdown /f /r /t 0\r\n";
}
