#pragma once

#include "core/hosts.h"
#include "platform/textmode.h"

#include <algorithm>
#include <functional>
#include <string>

namespace core {

// The host named by the OEM information file: the first line that contains "Model" decides
// (QMB7, QMB9, QMB6 with or without its driver file, else a simulation PC); a simulation PC
// when no line does. Lines are read in pieces of at most 2047 characters, each piece counting
// as a line and ending, as a C string, at its first NUL. The line that decided goes to
// modelLine when one is given. A read that fails ends the file there.
inline Host::Code hostFromOemFile(TextModeReader &oemFile, const std::function<bool()> &tnt488DriverExists,
                                  std::string *modelLine = nullptr)
{
    std::string line;
    for (Result<bool> read = oemFile.readPiece(line, 2047); read && *read; read = oemFile.readPiece(line, 2047)) {
        cutAtNul(line);
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        if (line.find("Model") == std::string::npos)
            continue;
        if (modelLine)
            *modelLine = line;
        if (line.find("QMB7KVA") != std::string::npos)
            return Host::Qmb7;
        if (line.find("ZETCAB") != std::string::npos)
            return Host::Qmb9;
        if (line.find("QMB6SPC") != std::string::npos)
            return tnt488DriverExists() ? Host::Qmb6WithTnt488 : Host::Qmb6;
        return Host::SimulationPc;
    }
    return Host::SimulationPc;
}

} // namespace core
