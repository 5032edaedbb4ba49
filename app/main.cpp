#include "dialogfont.h"
#include "fontconfigwarmup.h"
#include "qtcompat.h"
#include "runmodes.h"

#include <QApplication>

int main(int argc, char **argv)
{
    FontConfigWarmUp fonts;
    scaleWithScreenDpi();
    QApplication application(argc, argv);
    fonts.wait();
    useDialogFont();
    return runTool(argc, argv);
}
