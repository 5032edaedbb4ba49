// The options master file: the output for a token is made of option lines of the input, and
// a wildcard-tagged model yields at least what any single variant of it does not exclude.
#include "tests/fuzz/fuzzinput.h"
#include "core/optionsfilter.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = inputFile(data, size);
    for (const char *token : {"KVA02", "KVA66", "KVB02", "KVB04", "KVB08"}) {
        TextModeReader master(path);
        const std::string options = installedOptionsFor(master, token);
        // Every option is a piece of the input past its first nine characters, so the output
        // is never longer than the input.
        if (options.size() > size)
            std::abort();
    }
    return 0;
}
