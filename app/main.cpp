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
    return runTool(argc, argv);
}
