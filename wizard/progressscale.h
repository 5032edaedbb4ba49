#pragma once

#include <QtGlobal>

#include <climits>

// How far byte counts are shifted right so that a total fits the progress bar's int range.
inline int progressShift(qint64 total)
{
    int shift = 0;
    while ((total >> shift) > INT_MAX)
        ++shift;
    return shift;
}
