#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core {

// hostType codes. 5 and 6 are both a QMB6, told apart by its TNT488 driver file; 0 is a
// host whose OEM information file exists but cannot be read, treated like a simulation PC.
namespace Host {
enum Code : int {
    OemFileUnreadable = 0,
    Qmb11 = 1,
    Qmb9 = 2,
    Pnx = 3,
    Qmb7 = 4,
    Qmb6WithTnt488 = 5,
    Qmb6 = 6,
    SimulationPc = 7,
};
} // namespace Host

// The nominal processor clocks ("~MHz") that name a host, each matched exactly.
struct HostClocks
{
    std::uint32_t megahertz[10];
    std::size_t count;
};

// One of the maker's host computers and every word by which the tool names it.
struct HostModel
{
    Host::Code code;
    const char *word;   // "T&O Host"
    const char *option; // command-line option that names it; nullptr where none does
    HostClocks clocks;  // none for a host known only by its OEM information file
};

// The maker's hosts, in the order the command-line options and the lab mode's host buttons are
// tried: a QMB6 named by hand is one without the TNT488 driver.
inline constexpr HostModel Hosts[] = {
    {Host::Qmb6, "QMB6", "-hqmb6", {{}, 0}},
    {Host::Qmb7, "QMB7", "-hqmb7", {{999, 1000, 1399, 1400, 1499}, 5}},
    {Host::Qmb9, "QMB9", "-hqmb9", {{1064, 1066, 1798, 1799, 2094, 2099, 2100, 2194, 2199, 2200}, 10}},
    {Host::Qmb11, "QMB11", "-hqmb11", {{2195}, 1}},
    {Host::Pnx, "PNX", "-hpnx", {{1500, 1599, 1600, 2266}, 4}},
    {Host::Qmb6WithTnt488, "QMB6", nullptr, {{}, 0}},
};

namespace Host {

// The row of a maker's host; nullptr for a simulation PC and any other code.
inline const HostModel *model(int hostType)
{
    for (const HostModel &host : Hosts)
        if (host.code == hostType)
            return &host;
    return nullptr;
}

// The row whose option is the word exactly; nullptr when none is.
inline const HostModel *forOption(std::string_view option)
{
    for (const HostModel &host : Hosts)
        if (host.option && option == host.option)
            return &host;
    return nullptr;
}

// One of the maker's host computers, which the registry names and gives drivers.
inline bool isNamed(int hostType) { return model(hostType) != nullptr; }

// "T&O Host" of a named host; nullptr for any other code.
inline const char *name(int hostType)
{
    const HostModel *host = model(hostType);
    return host ? host->word : nullptr;
}

} // namespace Host

} // namespace core
