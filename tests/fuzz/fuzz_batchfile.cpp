// INSTALL.CFG as the batch mode reads it: every piece is at most 31 characters, an option never
// carries its newline, and the pieces together are the file's text in text mode (up to a
// Ctrl-Z; CR LF is LF, and so is a lone CR in a text without LF).
// The input is read twice: as a file of its own bytes, malformed or not; then as text written
// in an encoding with its byte-order mark (the first byte chooses which, the others are the
// characters), whose pieces must give those characters back.
#include "app/batchfile.h"
#include "tests/fuzz/fuzzinput.h"
#include "platform/textmode.h"

#include <cstdlib>
#include <vector>

namespace {

void appendUtf8(std::string &text, char32_t c)
{
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += char(0xE0 | (c >> 12));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    } else {
        text += char(0xF0 | (c >> 18));
        text += char(0x80 | ((c >> 12) & 0x3F));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
}

// The characters a text-mode reading gives.
std::vector<char32_t> textModeReading(const std::vector<char32_t> &characters)
{
    std::vector<char32_t> text;
    for (char32_t c : characters) {
        if (c == 0x1A)
            break;
        text.push_back(c);
    }
    bool holdsLineFeed = false;
    for (char32_t c : text)
        holdsLineFeed |= c == '\n';
    std::vector<char32_t> read;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        read.push_back(text[i] == '\r' && !holdsLineFeed ? U'\n' : text[i]);
    }
    return read;
}

// The pieces of the file, checked one by one, joined.
std::string readPieces(const std::uint8_t *data, std::size_t size, bool eightBit)
{
    Result<TextModeReader> reader = TextModeReader::open(inputFile(data, size), TextModeReader::Reading::AsWritten);
    if (!reader)
        std::abort();
    std::string piece, all;
    for (Result<bool> read = reader->readPiece(piece, 31); read && *read; read = reader->readPiece(piece, 31)) {
        std::size_t characters = 0;
        for (char c : piece)
            characters += eightBit || (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (characters > 31)
            std::abort();
        const std::string option = batchOption(piece);
        if (option != "\n" && option.find('\n') != std::string::npos)
            std::abort();
        all += piece;
    }
    return all;
}

void put(std::vector<std::uint8_t> &bytes, char32_t unit, int unitBytes, bool littleEndian)
{
    for (int i = 0; i < unitBytes; ++i)
        bytes.push_back(std::uint8_t(unit >> (8 * (littleEndian ? i : unitBytes - 1 - i))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const bool eightBit = byteOrderMarkOf(reinterpret_cast<const char *>(data), size).encoding
                          == TextEncoding::EightBit;
    const std::string all = readPieces(data, size, eightBit);
    if (eightBit) {
        std::string expected;
        for (char32_t c : textModeReading(std::vector<char32_t>(data, data + size)))
            expected += char(c);
        if (all != expected)
            std::abort();
    }

    if (size == 0)
        return 0;
    // A byte below 0x80 is that character; one above takes the two after it to name a code
    // point, surrogates moved below them.
    std::vector<char32_t> characters;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] < 0x80 || i + 2 >= size) {
            characters.push_back(data[i] & 0x7F);
            continue;
        }
        char32_t c = ((char32_t(data[i] & 0x1F) << 16) | (char32_t(data[i + 1]) << 8) | data[i + 2]) % 0x110000;
        if (c >= 0xD800 && c <= 0xDFFF)
            c -= 0x800;
        characters.push_back(c);
        i += 2;
    }
    const int encoding = data[0] % 5;
    // UTF-16's mark followed by a NUL reads as UTF-32's mark.
    if (encoding == 1 && !characters.empty() && characters.front() == 0)
        return 0;
    std::vector<std::uint8_t> file;
    if (encoding == 0) {
        std::string utf8 = "\xEF\xBB\xBF";
        for (char32_t c : characters)
            appendUtf8(utf8, c);
        file.assign(utf8.begin(), utf8.end());
    } else {
        const int unitBytes = encoding <= 2 ? 2 : 4;
        const bool littleEndian = encoding % 2 == 1;
        put(file, 0xFEFF, unitBytes, littleEndian);
        for (char32_t c : characters) {
            if (unitBytes == 2 && c >= 0x10000) {
                put(file, 0xD800 + ((c - 0x10000) >> 10), 2, littleEndian);
                put(file, 0xDC00 + ((c - 0x10000) & 0x3FF), 2, littleEndian);
            } else {
                put(file, c, unitBytes, littleEndian);
            }
        }
    }
    std::string expected;
    for (char32_t c : textModeReading(characters))
        appendUtf8(expected, c);
    if (readPieces(file.data(), file.size(), false) != expected)
        std::abort();
    return 0;
}
