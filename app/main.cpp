#include "dialogfont.h"
#include "fontconfigwarmup.h"
#include "runmodes.h"

#include <QApplication>

int main(int argc, char **argv)
{
    FontConfigWarmUp fonts;
    QApplication application(argc, argv);
    fonts.wait();
    useDialogFont();
    return runTool(argc, argv);
}
