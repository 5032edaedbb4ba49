#pragma once

// hostType codes. 5 and 6 are both a QMB6, told apart by its TNT488 driver file; 0 is a
// host whose OEM information file exists but cannot be read, treated like a simulation PC.
namespace Host {
enum Code : int {
    OemFileUnreadable = 0,
    Qmb11 = 1,
    Qmb9 = 2,
    Pnx = 3,
    Qmb7 = 4,
    Qmb6WithTnt488 = 5,
    Qmb6 = 6,
    SimulationPc = 7,
};

// One of the maker's host computers, which the registry names and gives drivers.
inline bool isNamed(int hostType) { return hostType >= Qmb11 && hostType <= Qmb6; }

// "T&O Host" of a named host; nullptr for any other code.
inline const char *name(int hostType)
{
    switch (hostType) {
    case Qmb11: return "QMB11";
    case Qmb9: return "QMB9";
    case Pnx: return "PNX";
    case Qmb7: return "QMB7";
    case Qmb6WithTnt488:
    case Qmb6: return "QMB6";
    default: return nullptr;
    }
}
} // namespace Host
