#pragma once

#include <cstdint>
#include <optional>

// The host computer named by a nominal processor clock ("~MHz"), matched exactly: 4 QMB7,
// 2 QMB9, 3 PNX, 1 QMB11; nullopt for any other clock.
inline std::optional<int> hostForClock(std::uint32_t megahertz)
{
    struct Entry
    {
        std::uint32_t megahertz;
        int host;
    };
    static constexpr Entry Clocks[] = {
        {999, 4},  {1000, 4}, {1399, 4}, {1400, 4}, {1499, 4},                               // QMB7
        {1064, 2}, {1066, 2}, {1798, 2}, {1799, 2}, {2094, 2},                               // QMB9
        {2099, 2}, {2100, 2}, {2194, 2}, {2199, 2}, {2200, 2},                               // QMB9
        {1500, 3}, {1599, 3}, {1600, 3}, {2266, 3},                                          // PNX
        {2195, 1},                                                                           // QMB11
    };
    for (const Entry &entry : Clocks)
        if (entry.megahertz == megahertz)
            return entry.host;
    return std::nullopt;
}
