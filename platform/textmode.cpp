#include "textmode.h"

#include <sys/stat.h>

TextModeReader::TextModeReader(const std::string &localPath)
    : file(std::fopen(localPath.c_str(), "rb"))
{
    // A folder cannot be opened as a file on Windows; some C libraries elsewhere open it.
    struct stat status;
    if (file && (fstat(fileno(file), &status) != 0 || (status.st_mode & S_IFMT) == S_IFDIR)) {
        std::fclose(file);
        file = nullptr;
    }
}

TextModeReader::~TextModeReader()
{
    if (file)
        std::fclose(file);
}

bool TextModeReader::readPiece(std::string &piece, std::size_t maxCharacters)
{
    piece.clear();
    if (!file)
        return false;
    while (piece.size() < maxCharacters) {
        int c = std::getc(file);
        if (c == EOF)
            break;
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, file);
        }
        piece += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return !piece.empty();
}

std::string toTextModeBytes(const std::string &text)
{
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}
