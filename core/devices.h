#pragma once

#include <algorithm>
#include <string_view>

namespace core {

// deviceType codes: the rows of Devices. The KVB rows follow the KVB variant's index 0, 1, 2.
namespace DeviceType {
enum Code : int { Kva = 0, Kva66 = 1, Kvb02 = 2, Kvb04 = 3, Kvb08 = 4 };
}

// One analyzer model and every word by which the tool names it.
struct Device
{
    const char *target;          // "T&O Target", the "-dev:" word of the analysis
    const char *optionsToken;    // tag of its lines in the options master file
    const char *orderNumber;     // "targetMaterial"
    const char *autoInstallWord; // "T&O AutoInstall" value that asks for it
    const char *option;          // command-line option that chooses it
    int kvbVariant;              // the KVB variant's index for a KVB, -1 for a KVA model
    bool forcesLxi;              // LXI support is always on with it
};

inline constexpr Device Devices[] = {
    {"KVA", "KVA02", "5521.7004k02", "KVA", "-dkva", -1, false},
    {"KVA66", "KVA66", "5521.7004k66", "KVA66", "-dkva66", -1, true},
    {"KVB02", "KVB02", "6630.2008k02", "KVB200", "-dkvb200", 0, true},
    {"KVB04", "KVB04", "6630.2008k04", "KVB400", "-dkvb400", 1, true},
    {"KVB08", "KVB08", "6630.2008k08", "KVB800", "-dkvb800", 2, true},
};

// Target words that name no device: none chosen on a simulation PC, and the stick mode.
inline const char *const NoDeviceTarget = "XXX";
inline const char *const StickTarget = "USB";

// The row whose column equals word exactly; nullptr when none does.
inline const Device *findDevice(const char *const Device::*column, std::string_view word)
{
    for (const Device &device : Devices)
        if (word == device.*column)
            return &device;
    return nullptr;
}

inline int deviceTypeOf(const Device &device) { return int(&device - Devices); }

// The row of a deviceType, a value outside 0 to 4 taken as the nearest row.
inline const Device &deviceRow(int deviceType) { return Devices[std::clamp(deviceType, 0, 4)]; }

inline bool isKvb(int deviceType) { return deviceType >= DeviceType::Kvb02 && deviceType <= DeviceType::Kvb08; }

} // namespace core
