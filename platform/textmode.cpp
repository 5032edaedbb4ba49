#include "textmode.h"

TextModeReader::TextModeReader(const std::string &localPath)
    : file(std::fopen(localPath.c_str(), "rb"))
{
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
