#include "tool/CToolDialog.h"
#include "core/runlog.h"
#include "core/version.h"

#include <cstring>
#include <string_view>

CToolDialog::CToolDialog()
    : showFrameworkHint(false)
    , runAudioAnalyzer(false)
    , hostType(Host::OemFileUnreadable)
    , frameworkType(Framework::None)
    , deviceType(0)
    , winVersion(WindowsVersion::NotProbed)
    , labMode(false)
    , deviceSelectable(false)
    , deviceChanged(false)
{
    setWindowTitle(QStringLiteral("KVA Installation Information V") + QLatin1String(ToolVersion));
    kvabutt->setChecked(false);
    kva66butt->setChecked(false);
    kvbbutt->setChecked(false);
    kvbCheck->setCurrentIndex(0);
    lxibutt->setChecked(false);
}

CToolDialog::~CToolDialog() = default;

bool CToolDialog::takesOption(const char *argument)
{
    const std::string_view option = argument ? argument : "";
    return Host::forOption(option) || findDevice(&Device::option, option) || option == "-lxi" || option == "-update";
}

bool CToolDialog::parseOptions(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *option = argv[i] ? argv[i] : "";
        const auto is = [option](const char *word) { return std::strcmp(option, word) == 0; };
        runlog::note(
            QStringLiteral("option %1: %2")
                .arg(runlog::quoted(QString::fromLocal8Bit(option)),
                     takesOption(option) ? QStringLiteral("taken") : QStringLiteral("ignored: not an option")));
        if (const HostModel *host = Host::forOption(option))
            hostType = host->code;
        if (const Device *device = findDevice(&Device::option, option)) {
            // A KVA model asked for by name runs the embedded analyzer; a KVB does not.
            if (device->kvbVariant < 0)
                runAudioAnalyzer = true;
            checkDevice(*device);
        }
        if (is("-lxi"))
            lxibutt->setChecked(true);
        if (is("-update"))
            analyse(nullptr);
    }
    return true;
}
