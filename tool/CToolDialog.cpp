#include "CToolDialog.h"

#include <cstring>

const char *const CToolDialog::Version = "1.5.0";

CToolDialog::CToolDialog()
    : showFrameworkHint(false)
    , runAudioAnalyzer(false)
    , hostType(0)
    , frameworkType(0)
    , deviceType(0)
    , winVersion(-1)
    , labMode(false)
    , deviceSelectable(false)
    , deviceChanged(false)
{
    setWindowTitle(QStringLiteral("KVA Installation Information V") + QLatin1String(Version));
    kvabutt->setChecked(false);
    kva66butt->setChecked(false);
    kvbbutt->setChecked(false);
    kvbCheck->setCurrentIndex(0);
    lxibutt->setChecked(false);
}

CToolDialog::~CToolDialog() = default;

bool CToolDialog::parseOptions(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *option = argv[i] ? argv[i] : "";
        const auto is = [option](const char *word) { return std::strcmp(option, word) == 0; };
        if (is("-hqmb6"))
            hostType = 6;
        if (is("-hqmb7"))
            hostType = 4;
        if (is("-hqmb9"))
            hostType = 2;
        if (is("-hqmb11"))
            hostType = 1;
        if (is("-hpnx"))
            hostType = 3;
        if (is("-dkva")) {
            runAudioAnalyzer = true;
            kvabutt->setChecked(true);
        }
        if (is("-dkva66")) {
            runAudioAnalyzer = true;
            kva66butt->setChecked(true);
        }
        if (is("-dkvb200") || is("-dkvb400") || is("-dkvb800")) {
            kvbbutt->setChecked(true);
            kvbCheck->setCurrentIndex(is("-dkvb200") ? 0 : is("-dkvb400") ? 1 : 2);
        }
        if (is("-lxi"))
            lxibutt->setChecked(true);
        if (is("-update"))
            analyse(nullptr);
    }
    return true;
}
