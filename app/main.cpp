#include "fontconfigwarmup.h"
#include "runmodes.h"

#include <QApplication>

int main(int argc, char **argv)
{
    FontConfigWarmUp fonts;
    QApplication application(argc, argv);
    fonts.wait();
    return runTool(argc, argv);
}
