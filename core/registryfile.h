#pragma once

#include "core/configuration.h"

#include <QByteArray>

// The REGEDIT4 import file for the configuration, LF line ends in memory.
QByteArray registryFileText(const Configuration &configuration);
