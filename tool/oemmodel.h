#pragma once

#include "textmode.h"

#include <algorithm>
#include <functional>
#include <string>

// The host named by the OEM information file: the first line that contains "Model" decides
// (4 QMB7, 2 QMB9, 5 or 6 QMB6 by its driver file, else 7); 7 when no line does. Lines are
// read in pieces of at most 2047 characters, each piece counting as a line and ending, as a C
// string, at its first NUL.
inline int hostFromOemFile(TextModeReader &oemFile, const std::function<bool()> &tnt488DriverExists)
{
    std::string line;
    while (oemFile.readPiece(line, 2047)) {
        cutAtNul(line);
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        if (line.find("Model") == std::string::npos)
            continue;
        if (line.find("QMB7KVA") != std::string::npos)
            return 4;
        if (line.find("ZETCAB") != std::string::npos)
            return 2;
        if (line.find("QMB6SPC") != std::string::npos)
            return tnt488DriverExists() ? 5 : 6;
        return 7;
    }
    return 7;
}
