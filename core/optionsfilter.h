#pragma once

#include "platform/textmode.h"

#include <cctype>
#include <string>

namespace core {

namespace options_filter {

inline bool equalIgnoringCase(const std::string &text, std::size_t position, const std::string &word)
{
    if (text.size() < position + word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[position + i]))
            != std::toupper(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// Master lines are laid out by position: 3-7 the device token (model and variant, or the
// model with the wildcard variant "XX"), 10 to the end the option line itself.
inline bool isTaggedFor(const std::string &line, const std::string &token)
{
    if (line.size() <= 7)
        return false;
    return equalIgnoringCase(line, 2, token)
        || (equalIgnoringCase(line, 5, "XX") && equalIgnoringCase(line, 2, token.substr(0, 3)));
}

} // namespace options_filter

// The option lines of the master file tagged for the device token ("KVA02" ... "KVB08"), in
// file order, LF line ends. Lines come in pieces of at most 4095 characters, each piece
// counting as a line and ending, as a C string, at its first NUL: the tag is checked and the
// option copied only up to there. The failure of a read that stopped on an error.
inline Result<std::string> installedOptionsFor(TextModeReader &master, const std::string &token)
{
    std::string options;
    std::string line;
    for (;;) {
        const Result<bool> read = master.readPiece(line, 4095);
        if (!read)
            return read.failure();
        if (!*read)
            return options;
        cutAtNul(line);
        if (!token.empty() && options_filter::isTaggedFor(line, token) && line.size() > 9)
            options += line.substr(9);
    }
}

} // namespace core
