#pragma once

#include <string>

// The option a piece of a batch-file line stands for: the text before its newline. A piece
// that is nothing but a newline is handed on as it is.
inline std::string batchOption(const std::string &piece)
{
    return piece == "\n" ? piece : piece.substr(0, piece.find('\n'));
}
