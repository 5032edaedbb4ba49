#include "core/runlog.h"
#include "core/version.h"
#include "platform/failuretext.h"
#include "platform/logfile.h"
#include "platform/privatefolder.h"
#include "platform/textmode.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace core {

namespace runlog {
namespace {

std::optional<platform::LogFile> file;
bool firstWrite = false;
bool echo = false;

// Said on standard error, once: nobody would learn otherwise that the log is incomplete.
void giveUp(const QString &why)
{
    std::fprintf(stderr, "kvxtool: %s\n", why.toLocal8Bit().constData());
    file.reset();
}

// Appends text, its lines ended by LF, with the CR LF line ends of a text-mode write.
void write(const QString &text)
{
    if (!file)
        return;
    std::string bytes = toTextModeBytes(text.toUtf8().toStdString());
    if (firstWrite)
        bytes.insert(0, "\xEF\xBB\xBF");
    if (const Result<> written = file->append(bytes); !written) {
        giveUp(QStringLiteral("the log %1 cannot be written on (%2); the rest of this run is not in it")
                   .arg(QDir::toNativeSeparators(QString::fromStdString(file->path())), reasonText(written.failure())));
        return;
    }
    firstWrite = false;
}

// The moment with its offset from UTC, as a reader in another time zone needs it.
QString moment(const QDateTime &now)
{
    const int offset = now.offsetFromUtc() / 60;
    return now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
           + QStringLiteral(" UTC%1%2:%3")
                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                 .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                 .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

void open(const QString &path)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The temporary folder as the commit's private folder takes it: the one the system names,
    // never one put in its place (Qt 5 takes C:\tmp, which any user may make, for a long TMP),
    // opened once and refused where others could swap its entries.
    const auto newLog = [&]() -> Result<platform::LogFile> {
        const auto temporary = platform::openTemporaryFolder();
        if (!temporary)
            return temporary.failure();
        return platform::LogFile::createNew(
            *temporary, "kvxtool-" + now.toString(QStringLiteral("yyyyMMdd-hhmmss")).toStdString(), ".log");
    };
    Result<platform::LogFile> opened = path.isEmpty() ? newLog() : platform::LogFile::openForAppend(path.toStdString());
    if (!opened) {
        giveUp(QStringLiteral("no log of this run is written: %1").arg(reasonText(opened.failure())));
        return;
    }
    file.emplace(std::move(*opened));
    firstWrite = file->wasEmpty();
    write(QStringLiteral("==== kvxtool %1, run of %2, process %3 ====\n")
              .arg(QLatin1String(ToolVersion), moment(now))
              .arg(QCoreApplication::applicationPid()));
}

void echoToStandardOutput(bool on)
{
    echo = on;
}

void note(const QString &entry)
{
    if (echo) {
        std::printf("%s\n", entry.toLocal8Bit().constData());
        std::fflush(stdout);
    }
    if (!file)
        return;
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz "));
    const QString indent(time.size(), QLatin1Char(' '));
    // A CR LF of the entry is one line end, as an LF is: written once as CR LF, never as CR CR LF.
    QStringList lines = QString(entry).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            lines[i].prepend(i == 0 ? time : indent);
    write(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void close()
{
    file.reset();
}

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

QString path()
{
    return file ? QString::fromStdString(file->path()) : QString();
}

} // namespace runlog

} // namespace core
