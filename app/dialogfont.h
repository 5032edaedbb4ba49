#pragma once

// The forms place every widget at a fixed pixel size made for the Windows dialog font, yet
// 8-point Tahoma itself leaves "QMB11" wider than its radio button leaves for text. This sets
// an application font narrow enough that every text of both forms is whole, on both
// platforms, and says on stderr when that font is missing. Needs the application object.
void useDialogFont();
