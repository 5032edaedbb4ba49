// REGEDIT4 hives: any text parses without harm, and a hive written back reads as itself.
#include "sim/regedit4.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto operations = regedit4::parse(text);
    if (!operations)
        return 0;
    for (const char *root : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"}) {
        regedit4::Hive hive(root);
        hive.apply(*operations);
        const std::string written = hive.serialize();
        regedit4::Hive again(root);
        again.apply(*regedit4::parse(written));
        if (again.serialize() != written)
            std::abort();
        hive.stringValue("SOFTWARE\\Tarvik-Olm\\KVx Firmware", "T&O Target");
        hive.dwordValue("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz");
    }
    return 0;
}
