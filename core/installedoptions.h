#pragma once

#include "core/configuration.h"
#include "platform/result.h"

namespace core {

enum class OptionsRegeneration {
    Written,
    NoMaster,         // no master file: nothing to regenerate from, the old file stays
    MasterUnreadable, // a master file that is there but cannot be read whole: the old file stays
};

// Regenerates the installed-options file for the configuration's device from the options
// master file; a failure when the new file cannot be written.
Result<OptionsRegeneration> regenerateInstalledOptions(const Configuration &configuration);

} // namespace core
