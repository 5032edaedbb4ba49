#pragma once

// The tool's version: shown in the dialog's title, compared with the stored "T&O Version" and
// written as it with every configuration.
inline const char *const ToolVersion = "1.5.0";
