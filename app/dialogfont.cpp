#include "dialogfont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

void useDialogFont()
{
#ifdef Q_OS_WIN
    // Windows has no Liberation fonts: the program carries this one.
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSansNarrow-Regular.ttf"));
    const char *const source = "carried in the program's resources";
#else
    const char *const source = "Debian package fonts-liberation";
#endif
    const QFont font(QStringLiteral("Liberation Sans Narrow"), 8);
    QApplication::setFont(font);
    if (QFontInfo(font).family() != font.family())
        qWarning("kvxtool: the dialog font \"%s\" (%s) is missing; some texts are cut off",
                 qPrintable(font.family()), source);
}
