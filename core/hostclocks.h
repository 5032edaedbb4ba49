#pragma once

#include "core/hosts.h"

#include <cstdint>
#include <optional>

// The host computer named by a nominal processor clock ("~MHz"), matched exactly: QMB7, QMB9,
// PNX or QMB11; nullopt for any other clock.
inline std::optional<int> hostForClock(std::uint32_t megahertz)
{
    struct Entry
    {
        std::uint32_t megahertz;
        int host;
    };
    static constexpr Entry Clocks[] = {
        {999, Host::Qmb7},  {1000, Host::Qmb7}, {1399, Host::Qmb7}, {1400, Host::Qmb7}, {1499, Host::Qmb7},
        {1064, Host::Qmb9}, {1066, Host::Qmb9}, {1798, Host::Qmb9}, {1799, Host::Qmb9}, {2094, Host::Qmb9},
        {2099, Host::Qmb9}, {2100, Host::Qmb9}, {2194, Host::Qmb9}, {2199, Host::Qmb9}, {2200, Host::Qmb9},
        {1500, Host::Pnx},  {1599, Host::Pnx},  {1600, Host::Pnx},  {2266, Host::Pnx},
        {2195, Host::Qmb11},
    };
    for (const Entry &entry : Clocks)
        if (entry.megahertz == megahertz)
            return entry.host;
    return std::nullopt;
}
