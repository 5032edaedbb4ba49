#pragma once

// Where both backends find the registry editor.

#include "platform/host.h"

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The registry editor's command buffer holds 2052 bytes, its terminator included.
constexpr std::size_t EditorPathLimit = 2051;

// "%SystemRoot%\regedit.exe", SystemRoot as Windows reports it; nullopt when SystemRoot is not
// set or the path is longer than the editor's command buffer takes: then there is no editor to
// run.
inline std::optional<std::string> registryEditorPath()
{
    const auto systemRoot = environmentVariable("SystemRoot");
    if (!systemRoot)
        return std::nullopt;
    const std::string editor = *systemRoot + "\\regedit.exe";
    return editor.size() <= EditorPathLimit ? std::optional<std::string>(editor) : std::nullopt;
}

// Why registryEditorPath() names no editor: where it is looked for, and what kept it from being
// found there.
inline std::string registryEditorNotFound()
{
    if (!environmentVariable("SystemRoot"))
        return "it is looked for as %SystemRoot%\\regedit.exe, and SystemRoot is not set";
    return "it is looked for as %SystemRoot%\\regedit.exe, and that path is longer than the "
           + std::to_string(EditorPathLimit) + " bytes the editor's command takes";
}

} // namespace platform
