// INSTALL.CFG: every piece is at most 31 characters, the pieces together are the text-mode
// reading of the file (up to a Ctrl-Z), and an option never carries its newline.
#include "app/batchfile.h"
#include "tests/fuzz/fuzzinput.h"
#include "platform/textmode.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    TextModeReader reader(inputFile(data, size));
    std::string piece, all;
    while (reader.readPiece(piece, 31)) {
        if (piece.size() > 31)
            std::abort();
        const std::string option = batchOption(piece);
        if (option != "\n" && option.find('\n') != std::string::npos)
            std::abort();
        all += piece;
    }
    // Reading undoes the text-mode translation of writing, up to the first Ctrl-Z.
    const std::string untilCtrlZ = text.substr(0, text.find('\x1A'));
    std::string lf;
    for (std::size_t i = 0; i < untilCtrlZ.size(); ++i)
        if (!(untilCtrlZ[i] == '\r' && i + 1 < untilCtrlZ.size() && untilCtrlZ[i + 1] == '\n'))
            lf += untilCtrlZ[i];
    if (all != lf)
        std::abort();
    return 0;
}
