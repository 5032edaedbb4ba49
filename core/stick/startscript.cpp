#include "core/stick/startscript.h"
#include "core/stick/neverchosen.h"
#include "platform/failuretext.h"
#include "platform/folder.h"
#include "platform/textmode.h"

#include <QFileInfo>

namespace core {

namespace {

// cmd.exe expands these even inside quotes ("!" with delayed expansion); no quoting keeps them.
const QString Unquotable = QStringLiteral("%^!\"");
// Separators and operators of cmd.exe, harmless inside quotes.
const QString NeedsQuotes = QStringLiteral(" &(),;=");
// Characters that a Windows file name cannot hold: a path separator, a drive or stream mark,
// wildcards and redirections. Linux names may hold them.
const QString NotInWindowsNames = QStringLiteral("\\/:*?<>|");

bool containsAny(const QString &text, const QString &characters)
{
    for (const QChar c : characters)
        if (text.contains(c))
            return true;
    return false;
}

bool isControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

// CON, CONIN$, CONOUT$, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 name devices in every
// folder, with any extension and in any case: "call NUL.exe" reaches no file.
bool isDeviceName(const QString &name)
{
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    for (const char *device : {"CON", "CONIN$", "CONOUT$", "PRN", "AUX", "NUL"})
        if (base == QLatin1String(device))
            return true;
    return base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))
           && base[3] >= QLatin1Char('1') && base[3] <= QLatin1Char('9');
}

// Whether cmd.exe would call the file of this name; the failure's reason completes "the name".
Result<> canBeCalled(const QString &name)
{
    for (const QChar c : name) {
        if (isControl(c))
            return Failure{
                "holds a control character such as a line break, which would add lines of its own to the script"};
        // cmd.exe reads a batch file in the console's OEM code page, so beyond ASCII the bytes
        // written here would name another file.
        if (c.unicode() > 0x7F)
            return Failure{"holds characters outside ASCII, which cmd.exe reads in another code page"};
    }
    if (containsAny(name, Unquotable))
        return Failure{"holds %, ^, ! or \", which cmd.exe changes"};
    if (containsAny(name, NotInWindowsNames))
        return Failure{"holds \\, /, :, *, ?, <, > or |, which a Windows file name cannot hold"};
    if (isDeviceName(name))
        return Failure{"is that of a Windows device (CON, CONIN$, CONOUT$, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), "
                       "not of a file"};
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return Failure{"ends in a dot or a space, which Windows drops, so the stick would hold another name"};
    if (name.compare(QLatin1String(StartScriptName), Qt::CaseInsensitive) == 0)
        return Failure{"is that of the start script, which would replace the setup"};
    if (name.compare(QLatin1String(StartScriptName) + QLatin1String(platform::ReplacementSuffix), Qt::CaseInsensitive)
        == 0)
        return Failure{
            "is the one the start script is written under before it takes its place, which would replace the setup"};
    return {};
}

// The name as a message box can show it: a control character becomes the replacement sign.
QString shown(QString name)
{
    for (QChar &c : name)
        if (isControl(c))
            c = QChar::ReplacementCharacter;
    return name;
}

} // namespace

QString calledName(const QString &path)
{
    return isNeverChosen(path) ? QString::fromLatin1(NeverChosenName) : QFileInfo(path).fileName();
}

Result<QByteArray> startScript(const QStringList &setupFileNames)
{
    // Its lines end in LF here and in CR LF in the file, as cmd.exe reads a batch file.
    QByteArray script = "timeout /t 30\nd:\ncd autoinstall\n";
    for (int i = 0; i < setupFileNames.size(); ++i) {
        const QString &name = setupFileNames[i];
        if (const Result<> callable = canBeCalled(name); !callable) {
            return failureOf(QStringLiteral("The start script cannot call \"%1\": the name %2. "
                                            "Please rename the file and choose it again.")
                                 .arg(shown(name), reasonText(callable.failure())));
        }
        const QByteArray called = containsAny(name, NeedsQuotes) ? '"' + name.toLatin1() + '"' : name.toLatin1();
        script += "call " + called + (i == 2 ? " /i0" : " /i") + "\n";
    }
    script += "shutdown /f /r /t 0\n";
    return QByteArray::fromStdString(toTextModeBytes(script.toStdString()));
}

} // namespace core
