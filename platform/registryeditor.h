#pragma once

// Where both backends find the registry editor.

#include "platform/host.h"

#include <cstddef>
#include <string>

namespace platform {

// The registry editor's command buffer holds 2052 bytes, its terminator included.
constexpr std::size_t EditorPathLimit = 2051;

// "%SystemRoot%\regedit.exe", SystemRoot as Windows reports it; where SystemRoot is not set or
// the path is longer than the editor's command buffer takes, there is no editor to run, and the
// failure says where it is looked for and what kept it from being found there.
inline Result<std::string> registryEditorPath()
{
    const auto systemRoot = environmentVariable("SystemRoot");
    if (!systemRoot)
        return Failure{"it is looked for as %SystemRoot%\\regedit.exe, and SystemRoot is not set"};
    const std::string editor = *systemRoot + "\\regedit.exe";
    if (editor.size() > EditorPathLimit)
        return Failure{"it is looked for as %SystemRoot%\\regedit.exe, and that path is longer than the "
                       + std::to_string(EditorPathLimit) + " bytes the editor's command takes"};
    return editor;
}

} // namespace platform
