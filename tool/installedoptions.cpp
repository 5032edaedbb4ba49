// Regenerating the installed-options file of a simulated device from the master file.

#include "CToolDialog.h"
#include "devices.h"
#include "hostpath.h"
#include "installedoptionsfile.h"
#include "safewrite.h"
#include "textmode.h"


#include <cctype>

namespace {

bool equalIgnoringCase(const std::string &text, std::size_t position, const std::string &word)
{
    if (text.size() < position + word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[position + i]))
            != std::toupper(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// Master lines are laid out by position: 3-7 the device token (model and variant, or the
// model with the wildcard variant "XX"), 10 to the end the option line itself.
bool isTaggedFor(const std::string &line, const std::string &token)
{
    if (line.size() <= 7)
        return false;
    return equalIgnoringCase(line, 2, token)
        || (equalIgnoringCase(line, 5, "XX") && equalIgnoringCase(line, 2, token.substr(0, 3)));
}

} // namespace

bool CToolDialog::writeInstalledOptions()
{
    TextModeReader master(host::localPath(InstalledOptions::MasterPath));
    if (!master.isOpen())
        return false;
    std::string token;
    if (kvabutt->isChecked()) {
        token = "KVA02";
    } else if (kva66butt->isChecked()) {
        token = "KVA66";
        lxibutt->setChecked(true);
    } else if (kvbbutt->isChecked()) {
        token = KvbVariants[qBound(0, kvbCheck->currentIndex(), 2)];
        lxibutt->setChecked(true);
    }

    std::string options;
    std::string line;
    // Lines come in pieces of at most 4095 characters; each piece counts as a line.
    while (master.readPiece(line, 4095))
        if (!token.empty() && isTaggedFor(line, token) && line.size() > 9)
            options += line.substr(9);
    if (master.failed())
        return false;

    // The user's options are replaced only by a complete new file.
    return replaceFile(hostPath(QLatin1String(InstalledOptions::Path)),
                       QByteArray::fromStdString(toTextModeBytes(options)))
        .isEmpty();
}
