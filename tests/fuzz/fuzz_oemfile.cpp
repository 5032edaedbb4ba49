// The OEM information file: any content gives a host code of the table, and the answer
// depends on the driver file only for a QMB6 model line.
#include "tests/fuzz/fuzzinput.h"
#include "core/oemmodel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = inputFile(data, size);
    Result<TextModeReader> withDriver = TextModeReader::open(path);
    Result<TextModeReader> withoutDriver = TextModeReader::open(path);
    if (!withDriver || !withoutDriver)
        std::abort();
    const int a = core::hostFromOemFile(*withDriver, [] { return true; });
    const int b = core::hostFromOemFile(*withoutDriver, [] { return false; });
    const bool valid = (a == b && (a == 2 || a == 4 || a == 7)) || (a == 5 && b == 6);
    if (!valid)
        std::abort();
    return 0;
}
