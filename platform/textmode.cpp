/*
 * Reads a file the way text mode does on Windows: line ends become LF and Ctrl-Z ends the text.
 * Opening settles the encoding from a byte order mark and scans ahead for an LF, then goes back to
 * the text's start. Reading runs in layers: code units are put together from bytes, characters
 * from units, and pieces from characters. The layers share the stream and two one-place stores for
 * what was read too far, so a rewind has to empty both. Writing is the plain reverse, LF to CR LF.
 */
#include "platform/textmode.h"
#include "platform/host.h"

#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Ends a text-mode read on Windows, as if the file ended there.
constexpr long CtrlZ = 0x1A;
// EOF is negative, so it cannot be mistaken for a byte or a code point.
constexpr long EndOfFile = EOF;
// U+FFFD stands for what is no character of the file's encoding.
constexpr long Replacement = 0xFFFD;

// The file for reading bytes, only when it is a regular file: a folder cannot be opened as a
// file on Windows (some C libraries elsewhere open it); a FIFO or a device would be read
// forever.
Result<std::FILE *> openRegularStream(const std::string &localPath)
{
    const auto descriptor = platform::openRegularFile(localPath);
    if (!descriptor)
        return descriptor.failure();
#ifdef _WIN32
    std::FILE *file = _fdopen(*descriptor, "rb");
#else
    std::FILE *file = fdopen(*descriptor, "rb");
#endif
    // Without a stream nothing else owns the descriptor, so it is closed here; otherwise fclose
    // closes both.
    if (!file) {
        ::close(*descriptor);
        return Failure{"no stream is left to read it with"};
    }
    return file;
}

bool isSurrogate(long unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Expects a code point up to U+10FFFF. U+20AC, for example, takes the three-byte branch and
// becomes E2 82 AC.
void appendUtf8(std::string &text, long character)
{
    const auto byte = [&](long bits) { text += static_cast<char>(bits); };
    if (character < 0x80) {
        byte(character);
    } else if (character < 0x800) {
        byte(0xC0 | (character >> 6));
        byte(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        byte(0xE0 | (character >> 12));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    } else {
        byte(0xF0 | (character >> 18));
        byte(0x80 | ((character >> 12) & 0x3F));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    }
}

} // namespace

ByteOrderMark byteOrderMarkOf(const char *bytes, std::size_t size)
{
    const auto beginsWith = [&](const char *mark, std::size_t length) {
        return size >= length && std::memcmp(bytes, mark, length) == 0;
    };
    if (beginsWith("\xEF\xBB\xBF", 3))
        return {TextEncoding::Utf8, 3};
    // Tested before the UTF-16 marks: FF FE 00 00 also begins with FF FE and would pass for
    // little-endian UTF-16.
    if (beginsWith("\xFF\xFE\0\0", 4))
        return {TextEncoding::Utf32LittleEndian, 4};
    if (beginsWith("\0\0\xFE\xFF", 4))
        return {TextEncoding::Utf32BigEndian, 4};
    if (beginsWith("\xFF\xFE", 2))
        return {TextEncoding::Utf16LittleEndian, 2};
    if (beginsWith("\xFE\xFF", 2))
        return {TextEncoding::Utf16BigEndian, 2};
    return {};
}

const char *encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Utf16LittleEndian:
    case TextEncoding::Utf16BigEndian: return "UTF-16";
    case TextEncoding::Utf32LittleEndian:
    case TextEncoding::Utf32BigEndian: return "UTF-32";
    case TextEncoding::EightBit: break;
    }
    return "8-bit";
}

Result<TextModeReader> TextModeReader::open(const std::string &localPath, Reading reading)
{
    const Result<std::FILE *> opened = openRegularStream(localPath);
    if (!opened)
        return opened.failure();
    // The reader owns the stream from here on, so every return below closes it or hands it over.
    TextModeReader reader(*opened);
    // No mark is looked for and no byte is consumed; the members keep their defaults.
    if (reading == Reading::AsTheCRuntime)
        return reader;
    std::FILE *const file = reader.file;
    char start[4];
    const ByteOrderMark mark = byteOrderMarkOf(start, std::fread(start, 1, sizeof start, file));
    reader.encoding = mark.encoding;
    // Whether a lone CR ends a line depends on the whole text: it is read once to see.
    const auto toTextStart = [&] {
        // A short file or the scan may have left the end-of-file flag set, and the scan may have
        // left a unit or character pending from further on.
        std::clearerr(file);
        reader.pendingUnit.reset();
        reader.pendingCharacter.reset();
        return std::fseek(file, long(mark.length), SEEK_SET) == 0;
    };
    if (toTextStart())
        reader.loneCrEndsLine = !reader.textHoldsLineFeed();
    // The scan has moved the stream, up to the first LF or the end, so it goes back once more,
    // past the mark.
    if (!toTextStart())
        return Failure{"it cannot be read from its start again"};
    return reader;
}

// Taking the stream leaves null behind, so the moved-from reader closes nothing and its readPiece
// reports the end.
TextModeReader::TextModeReader(TextModeReader &&other) noexcept
    : file(std::exchange(other.file, nullptr))
    , encoding(other.encoding)
    , loneCrEndsLine(other.loneCrEndsLine)
    , endOfText(other.endOfText)
    , pendingUnit(other.pendingUnit)
    , pendingCharacter(other.pendingCharacter)
{
}

TextModeReader::~TextModeReader() { close(); }

void TextModeReader::close()
{
    if (file)
        std::fclose(file);
    file = nullptr;
}

// Stops at Ctrl-Z, so an LF after it does not count: that part is never read as text.
bool TextModeReader::textHoldsLineFeed()
{
    for (long character = nextCharacter(); character != EndOfFile && character != CtrlZ; character = nextCharacter())
        if (character == '\n')
            return true;
    return false;
}

// A byte, a UTF-16 unit or a UTF-32 character; a unit cut short by the end of the file is
// Replacement.
long TextModeReader::nextCodeUnit()
{
    // Puts a unit together in either byte order: 41 00 gives 0x41 as little-endian and 0x4100 as
    // big-endian.
    const auto bytes = [&](int count, bool littleEndian) {
        long unit = 0;
        for (int i = 0; i < count; ++i) {
            const int byte = std::getc(file);
            if (byte == EOF)
                return i == 0 ? EndOfFile : Replacement;
            unit = littleEndian ? unit | (long(byte) << (8 * i)) : (unit << 8) | byte;
        }
        return unit;
    };
    switch (encoding) {
    case TextEncoding::EightBit:
    case TextEncoding::Utf8: return std::getc(file);
    case TextEncoding::Utf16LittleEndian: return bytes(2, true);
    case TextEncoding::Utf16BigEndian: return bytes(2, false);
    case TextEncoding::Utf32LittleEndian: return bytes(4, true);
    case TextEncoding::Utf32BigEndian: return bytes(4, false);
    }
    return EndOfFile;
}

// The next character: a byte of 8-bit text, else a code point, Replacement for what the
// encoding holds no character for.
long TextModeReader::nextCharacter()
{
    if (pendingCharacter) {
        const long character = *pendingCharacter;
        pendingCharacter.reset();
        return character;
    }
    long unit = pendingUnit.value_or(0);
    if (pendingUnit)
        pendingUnit.reset();
    else
        unit = nextCodeUnit();
    if (unit == EndOfFile)
        return EndOfFile;
    switch (encoding) {
    case TextEncoding::EightBit: return unit;
    case TextEncoding::Utf32LittleEndian:
    case TextEncoding::Utf32BigEndian: return unit > 0x10FFFF || isSurrogate(unit) ? Replacement : unit;
    case TextEncoding::Utf16LittleEndian:
    case TextEncoding::Utf16BigEndian: {
        if (!isSurrogate(unit))
            return unit;
        // A low surrogate with no high one before it.
        if (unit >= 0xDC00)
            return Replacement;
        const long low = nextCodeUnit();
        // D83D DE00, for example, gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (low >= 0xDC00 && low <= 0xDFFF)
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        // What follows an unpaired high surrogate may be a character itself, so it is kept for the
        // next call.
        if (low != EndOfFile)
            pendingUnit = low;
        return Replacement;
    }
    case TextEncoding::Utf8: {
        if (unit < 0x80)
            return unit;
        // The bytes that follow a lead byte, and the range of the first of them: none makes an
        // overlong form, a surrogate or a code point beyond U+10FFFF.
        int following = 0;
        long low = 0x80, high = 0xBF;
        // C0 and C1 could only begin overlong forms; they, stray following bytes and F5 upwards
        // each become one Replacement.
        if (unit >= 0xC2 && unit <= 0xDF) {
            following = 1;
        } else if (unit >= 0xE0 && unit <= 0xEF) {
            following = 2;
            low = unit == 0xE0 ? 0xA0 : 0x80;
            high = unit == 0xED ? 0x9F : 0xBF;
        } else if (unit >= 0xF0 && unit <= 0xF4) {
            following = 3;
            low = unit == 0xF0 ? 0x90 : 0x80;
            high = unit == 0xF4 ? 0x8F : 0xBF;
        } else {
            return Replacement;
        }
        // Keeps the lead byte's payload: five, four or three bits for one, two or three following
        // bytes. E2 82 AC goes 0x2, 0x82, 0x20AC.
        long character = unit & (0x3F >> following);
        for (int i = 0; i < following; ++i) {
            const int byte = std::getc(file);
            if (byte == EOF || byte < low || byte > high) {
                // The byte that ends the sequence early begins what comes next.
                if (byte != EOF)
                    std::ungetc(byte, file);
                return Replacement;
            }
            character = (character << 6) | (byte & 0x3F);
            // Just the first following byte has a narrowed range; the others take 80 to BF.
            low = 0x80;
            high = 0xBF;
        }
        return character;
    }
    }
    return EndOfFile;
}

// The end of the file is held like a character, so the next nextCharacter returns it too.
long TextModeReader::peekCharacter()
{
    if (!pendingCharacter)
        pendingCharacter = nextCharacter();
    return *pendingCharacter;
}

// A piece ends after an LF, at maxCharacters or at the end of the text, so a long line comes in
// several pieces and only its last holds the LF. False means the end; a maxCharacters of 0 gives
// false as well.
Result<bool> TextModeReader::readPiece(std::string &piece, std::size_t maxCharacters)
{
    piece.clear();
    if (!file)
        return false;
    for (std::size_t characters = 0; !endOfText && characters < maxCharacters; ++characters) {
        long c = nextCharacter();
        if (c == EndOfFile)
            break;
        if (c == CtrlZ) {
            // Remembered across calls, since bytes may still follow the Ctrl-Z in the file.
            endOfText = true;
            break;
        }
        // Looking ahead keeps CR LF in one piece even at the limit, where it counts as one
        // character. Anything but an LF stays pending.
        if (c == '\r' && peekCharacter() == '\n') {
            nextCharacter();
            c = '\n';
        } else if (c == '\r' && loneCrEndsLine) {
            c = '\n';
        }
        if (encoding == TextEncoding::EightBit)
            piece += static_cast<char>(c);
        else
            appendUtf8(piece, c);
        if (c == '\n')
            break;
    }
    // Characters read before an error are handed over first; the failure comes with a call that
    // gets none.
    if (piece.empty() && std::ferror(file))
        return Failure{"it could not be read to its end"};
    return !piece.empty();
}

// Every LF gets a CR, even one that has a CR already: "a\r\n" becomes "a\r\r\n". Callers pass text
// with bare LF line ends.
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
