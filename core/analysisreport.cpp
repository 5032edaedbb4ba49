#include "core/analysisreport.h"
#include "core/version.h"

namespace core {

namespace {

QString quoted(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("not set") : QLatin1Char('"') + value + QLatin1Char('"');
}

QString dated(const std::optional<QDateTime> &modified)
{
    return modified ? QStringLiteral("last modified ") + modified->toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                    : QStringLiteral("not there");
}

QString there(bool exists)
{
    return exists ? QStringLiteral("there") : QStringLiteral("not there");
}

QString frameworkDescription(Framework framework)
{
    switch (framework) {
    case Framework::None: return QStringLiteral("none recognised (or a current VORTAN 3.1)");
    case Framework::BaseSuite: return QStringLiteral("Base Suite 1.4.x");
    case Framework::Vortan2: return QStringLiteral("VORTAN 2.1.x, dated before 2008-11-16");
    case Framework::Vortan2From20081116: return QStringLiteral("VORTAN 2.1.x, dated 2008-11-16 or later");
    case Framework::Vortan3WithOldDriver:
        return QStringLiteral("VORTAN 3.1.x with a GPIB driver dated before 2015-04-01");
    }
    return QString();
}

} // namespace

QString hostDescription(Host::Code host)
{
    if (const char *name = Host::name(host))
        return QLatin1String(name);
    return host == Host::OemFileUnreadable ? QStringLiteral("simulation PC (its OEM information file cannot be read)")
                                           : QStringLiteral("simulation PC");
}

QString requestDescription(const AnalysisRequest &request)
{
    switch (request.kind) {
    case AnalysisRequest::Kind::Plain: return QStringLiteral("a plain analysis");
    case AnalysisRequest::Kind::Lab: return QStringLiteral("the lab mode (-lab)");
    case AnalysisRequest::Kind::Device: return QStringLiteral("the device \"%1\" (-dev:)").arg(request.target);
    }
    return QString();
}

QStringList analysisFactLines(const AnalysisFacts &facts)
{
    return {
        QStringLiteral("host: %1").arg(hostDescription(facts.host)),
        QStringLiteral("Windows: %1")
            .arg(facts.windows == WindowsVersion::Windows7 ? QStringLiteral("Windows 7")
                                                           : QStringLiteral("older than Windows 7")),
        QStringLiteral("setting \"T&O LxiSupport\": %1").arg(quoted(facts.lxiSupport)),
        QStringLiteral("setting \"T&O Version\": %1").arg(quoted(facts.storedVersion)),
        QStringLiteral("setting \"T&O Target\": %1").arg(quoted(facts.storedTarget)),
        QStringLiteral("platform server C:\\Program Files\\Tarvik&Olm\\BaseSuite\\bin\\ServiceBroker.exe: %1")
            .arg(dated(facts.serviceBroker)),
        QStringLiteral(
            "3.18 GPIB driver C:\\Program Files\\Tarvik-Olm\\KVX\\3.18\\Drivers\\TvGpib\\i386\\TvGpib.sys: %1")
            .arg(dated(facts.gpibDriver)),
        QStringLiteral("old firmware start file C:\\KVA\\bin\\Startup.exe: %1").arg(there(facts.oldFirmware)),
        QStringLiteral("3.18 firmware start file C:\\Program Files\\Tarvik-Olm\\KVX\\3.18\\Startup.exe: %1")
            .arg(there(facts.firmware318)),
        QStringLiteral("options master file c:\\KVA\\Config\\installedOptions.tx_: %1")
            .arg(!facts.masterFileExists ? QStringLiteral("not there")
                 : facts.masterFileOpens ? QStringLiteral("there, readable")
                                         : QStringLiteral("there, not readable as a file")),
    };
}

QStringList analysisDecisionLines(const AnalysisFacts &facts, const Analysis &analysis)
{
    QStringList lines{QStringLiteral("framework: %1").arg(frameworkDescription(analysis.view.frameworkType))};
    if (!facts.storedTarget.isEmpty() && facts.storedVersion == QLatin1String(ToolVersion))
        lines << QStringLiteral("preconditions not tested: a configuration of this version (%1, target %2) is stored")
                     .arg(QLatin1String(ToolVersion), facts.storedTarget);
    if (analysis.refusal)
        lines << QStringLiteral("refused: ")
                     + QString(analysis.refusal->text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    else
        lines << QStringLiteral("the installation may go ahead");
    return lines;
}

} // namespace core
