#pragma once

#include "core/hosts.h"

#include <cstdint>
#include <optional>

namespace core {

// The host computer named by a nominal processor clock ("~MHz"), matched exactly: QMB7, QMB9,
// PNX or QMB11; nullopt for any other clock.
inline std::optional<Host::Code> hostForClock(std::uint32_t megahertz)
{
    for (const HostModel &host : Hosts)
        for (std::size_t i = 0; i < host.clocks.count; ++i)
            if (host.clocks.megahertz[i] == megahertz)
                return host.code;
    return std::nullopt;
}

} // namespace core
