#include "dialogfont.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>

void useDialogFont()
{
#ifndef Q_OS_WIN
    // 8-point Tahoma, the Windows dialog font, still leaves "QMB11" 5 pixels wider than its
    // radio button leaves for text; the narrow Liberation font (package fonts-liberation)
    // fits every text of both forms.
    const QFont font(QStringLiteral("Liberation Sans Narrow"), 8);
    QApplication::setFont(font);
    if (QFontInfo(font).family() != font.family())
        qWarning("kvxtool: the dialog font \"%s\" is not installed (Debian package fonts-liberation); "
                 "some texts are cut off",
                 qPrintable(font.family()));
#endif
}
