#pragma once

// Text-mode files as the C runtime of Windows keeps them: CR LF on disk, LF in memory, and a
// Ctrl-Z byte that ends the file. The translation is our own, so every platform runs the
// same code.

#include "platform/result.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

// What a byte-order mark at the start of a file says it holds; a file without one is 8-bit.
enum class TextEncoding { EightBit, Utf8, Utf16LittleEndian, Utf16BigEndian, Utf32LittleEndian, Utf32BigEndian };

struct ByteOrderMark
{
    TextEncoding encoding = TextEncoding::EightBit;
    std::size_t length = 0;
};

// The mark the bytes begin with (FF FE 00 00 is UTF-32's, not UTF-16's followed by a NUL).
ByteOrderMark byteOrderMarkOf(const char *bytes, std::size_t size);

// "UTF-8", "UTF-16", "UTF-32", or "8-bit".
const char *encodingName(TextEncoding encoding);

// Reads a text-mode file in pieces, like fgets: each piece ends after a newline or when it
// reaches the size asked for, and the rest of a longer line comes with the next piece.
// Only a regular file opens: a FIFO or a device in its place is unreadable, never read forever.
class TextModeReader
{
public:
    // How the bytes become text.
    enum class Reading {
        // As the C runtime's text mode reads them: a byte is a character, and a CR not
        // followed by LF stays a CR.
        AsTheCRuntime,
        // As the program that wrote the file meant them, for a file that scripts write with
        // any editor or shell: a byte-order mark says the encoding (Windows PowerShell's ">"
        // writes UTF-16), a character beyond ASCII comes as its UTF-8 bytes and counts as one,
        // and in a file without any LF a lone CR ends a line. Without a mark a byte is a
        // character, as above.
        AsWritten,
    };

    // The reader of the file at localPath, opened as platform::openRegularFile opens it, with
    // its failure (and kind) when it does not open.
    static Result<TextModeReader> open(const std::string &localPath, Reading reading = Reading::AsTheCRuntime);
    TextModeReader(TextModeReader &&other) noexcept;
    TextModeReader &operator=(TextModeReader &&) = delete;
    ~TextModeReader();
    TextModeReader(const TextModeReader &) = delete;
    TextModeReader &operator=(const TextModeReader &) = delete;

    // True with a piece, false at the end of the file, the failure of a read that stopped on an
    // error; what was read before the error comes as a piece first.
    Result<bool> readPiece(std::string &piece, std::size_t maxCharacters);
    // Lets go of the file before the reader ends, so that others may delete or rename it.
    void close();

private:
    explicit TextModeReader(std::FILE *file) : file(file) {}
    long nextCodeUnit();
    long nextCharacter();
    long peekCharacter();
    bool textHoldsLineFeed();

    std::FILE *file = nullptr;
    TextEncoding encoding = TextEncoding::EightBit;
    // A lone CR ends a line (AsWritten, in a file without LF).
    bool loneCrEndsLine = false;
    bool endOfText = false;
    // Read ahead and not yet taken: a UTF-16 unit after a high surrogate, a character after a CR.
    std::optional<long> pendingUnit;
    std::optional<long> pendingCharacter;
};

// The bytes a text-mode write of text puts on disk: every LF becomes CR LF.
std::string toTextModeBytes(const std::string &text);

// Cuts a piece where the C runtime's string functions see its end: at its first NUL byte.
inline void cutAtNul(std::string &piece) { piece.resize(std::strlen(piece.c_str())); }
