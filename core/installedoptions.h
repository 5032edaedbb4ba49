#pragma once

#include "core/configuration.h"
#include "platform/result.h"

#include <string>

namespace core {

enum class OptionsRegeneration {
    Written,
    NoMaster,         // no master file: nothing to regenerate from, the old file stays
    MasterUnreadable, // a master file that is there but cannot be read whole: the old file stays
};

// Replaces the installed-options file with bytes, through its folder: the folders are opened from
// the drive down, each within the one above and never through a link, so that an administrator's
// run writes nowhere a link planted on the way leads; the file itself is replaced whole, or
// written over in place where its folder takes no new file (platform/safewrite.h).
Result<> replaceInstalledOptions(const std::string &bytes);

// Regenerates the installed-options file for the configuration's device from the options
// master file; a failure when the new file cannot be written.
Result<OptionsRegeneration> regenerateInstalledOptions(const Configuration &configuration);

} // namespace core
