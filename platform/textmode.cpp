#include "platform/textmode.h"
#include "platform/host.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Ends a text-mode read on Windows, as if the file ended there.
constexpr int CtrlZ = 0x1A;

// The file for reading bytes, only when it is a regular file: a folder cannot be opened as a
// file on Windows (some C libraries elsewhere open it); a FIFO or a device would be read
// forever.
std::FILE *openRegularStream(const std::string &localPath)
{
    const auto descriptor = host::openRegularFile(localPath);
    if (!descriptor)
        return nullptr;
#ifdef _WIN32
    std::FILE *file = _fdopen(*descriptor, "rb");
#else
    std::FILE *file = fdopen(*descriptor, "rb");
#endif
    if (!file)
        ::close(*descriptor);
    return file;
}

} // namespace

TextModeReader::TextModeReader(const std::string &localPath) : file(openRegularStream(localPath)) {}

TextModeReader::~TextModeReader() { close(); }

void TextModeReader::close()
{
    if (file)
        std::fclose(file);
    file = nullptr;
}

bool TextModeReader::readPiece(std::string &piece, std::size_t maxCharacters)
{
    piece.clear();
    if (!file)
        return false;
    while (!endOfText && piece.size() < maxCharacters) {
        int c = std::getc(file);
        if (c == EOF)
            break;
        if (c == CtrlZ) {
            endOfText = true;
            break;
        }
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
