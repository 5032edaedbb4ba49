// The options master file: whatever the input, a line put before it is tagged by the device
// token at its third to seventh character, in any case, or by the model with the wildcard
// variant "XX", and gives the rest of the line from its tenth character to those devices only,
// ahead of what the input gives them; no line is taken for no device.
#include "tests/fuzz/fuzzinput.h"
#include "core/optionsfilter.h"

#include <cstdlib>

namespace {

std::string optionsFor(const std::string &path, const std::string &token)
{
    Result<TextModeReader> master = TextModeReader::open(path);
    if (!master)
        std::abort();
    const Result<std::string> options = core::installedOptionsFor(*master, token);
    if (!options)
        std::abort();
    return *options;
}

// The input with line before it, as a file beside the input's own.
std::string withLineBefore(const std::string &inputPath, const std::uint8_t *data, std::size_t size,
                           const std::string &line)
{
    const std::string path = inputPath + ".line";
    FILE *file = std::fopen(path.c_str(), "wb");
    std::fwrite(line.data(), 1, line.size(), file);
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = inputFile(data, size);
    // The line before each: what it gives, and to which tokens.
    struct
    {
        const char *line;
        const char *option;
        const char *tokens;
    } const lines[] = {
        {"# KVA02 #OPT-A\r\n", "OPT-A\n", "KVA02"},
        {"  kva66  opt-b\n", "opt-b\n", "KVA66"},
        {"##KVBXX##OPT-C\r\n", "OPT-C\n", "KVB02 KVB04 KVB08"},
    };
    for (const auto &row : lines) {
        const std::string linePath = withLineBefore(path, data, size, row.line);
        for (const char *token : {"KVA02", "KVA66", "KVB02", "KVB04", "KVB08"}) {
            const std::string before = optionsFor(path, token), after = optionsFor(linePath, token);
            const bool tagged = std::string(row.tokens).find(token) != std::string::npos;
            if (after != (tagged ? row.option + before : before))
                std::abort();
        }
        if (!optionsFor(linePath, "").empty())
            std::abort();
    }
    return 0;
}
