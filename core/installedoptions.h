#pragma once

#include "core/configuration.h"
#include "platform/result.h"

// Regenerates the installed-options file for the configuration's device from the options
// master file. False when the master file cannot be read, so that there is nothing to
// regenerate from (the old file stays); a failure when the new file cannot be written.
Result<bool> regenerateInstalledOptions(const Configuration &configuration);
