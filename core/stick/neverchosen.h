#pragma once

#include <QString>

namespace core {

// A setup row the user never chose. Its path is empty, in the wizard's members as in the core,
// and it is called "---": the text its row in the wizard shows until a setup is chosen
// (forms/CSetupBase.ui), which copyFile leaves out, and the name the start script calls in its
// place, which finds no file on the target PC.
inline const char *const NeverChosenName = "---";

// True for the path of a row never chosen.
inline bool isNeverChosen(const QString &path)
{
    return path.isEmpty();
}

} // namespace core
