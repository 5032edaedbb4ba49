#pragma once

// The forms place every widget at a fixed pixel size made for the Windows dialog font. On
// Windows the toolkit's own default is that font and is kept; elsewhere this sets an
// application font narrow enough that every text of both forms is whole, and says on stderr
// when that font is not installed. Needs the application object.
void useDialogFont();
