#pragma once

// Text-mode files as the C runtime of Windows keeps them: CR LF on disk, LF in memory, and a
// Ctrl-Z byte that ends the file. The translation is our own, so every platform runs the
// same code.

#include <cstdio>
#include <cstring>
#include <string>

// Reads a text-mode file in pieces, like fgets: each piece ends after a newline or when it
// reaches the size asked for, and the rest of a longer line comes with the next piece.
// Only a regular file opens: a FIFO or a device in its place is unreadable, never read forever.
class TextModeReader
{
public:
    explicit TextModeReader(const std::string &localPath);
    ~TextModeReader();
    TextModeReader(const TextModeReader &) = delete;
    TextModeReader &operator=(const TextModeReader &) = delete;

    bool isOpen() const { return file != nullptr; }
    // False at the end of the file (or on a read error) with nothing read.
    bool readPiece(std::string &piece, std::size_t maxCharacters);
    // True when reading stopped on an error rather than at the end of the file.
    bool failed() const { return file && std::ferror(file) != 0; }
    // Lets go of the file before the reader ends, so that others may delete or rename it.
    void close();

private:
    std::FILE *file = nullptr;
    bool endOfText = false;
};

// The bytes a text-mode write of text puts on disk: every LF becomes CR LF.
std::string toTextModeBytes(const std::string &text);

// Cuts a piece where the C runtime's string functions see its end: at its first NUL byte.
inline void cutAtNul(std::string &piece) { piece.resize(std::strlen(piece.c_str())); }
