#include "app/dialogfont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

void useDialogFont()
{
    // Windows has no Liberation fonts, so the program carries the one its forms are made for.
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSansNarrow-Regular.ttf"));
    const QFont font(QStringLiteral("Liberation Sans Narrow"), 8);
    QApplication::setFont(font);
    if (QFontInfo(font).family() != font.family())
        qWarning("kvxtool: the dialog font \"%s\" carried in the program's resources cannot be used; "
                 "some texts are cut off",
                 qPrintable(font.family()));
}
