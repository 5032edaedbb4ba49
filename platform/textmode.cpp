#include "platform/textmode.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Ends a text-mode read on Windows, as if the file ended there.
constexpr int CtrlZ = 0x1A;

// Opens the file for reading bytes, only when it is a regular file. A folder cannot be opened
// as a file on Windows (some C libraries elsewhere open it); a FIFO or a device would be read
// forever.
std::FILE *openRegularFile(const std::string &localPath)
{
#ifdef _WIN32
    std::FILE *file = std::fopen(localPath.c_str(), "rb");
#else
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    const int descriptor = open(localPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    std::FILE *file = fdopen(descriptor, "rb");
    if (!file) {
        ::close(descriptor);
        return nullptr;
    }
#endif
    struct stat status;
    if (file && (fstat(fileno(file), &status) != 0 || (status.st_mode & S_IFMT) != S_IFREG)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

} // namespace

TextModeReader::TextModeReader(const std::string &localPath) : file(openRegularFile(localPath)) {}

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
