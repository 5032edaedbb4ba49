#include "dialogfont.h"
#include "fontconfigwarmup.h"
#include "qtcompat.h"
#include "runmodes.h"
#include "startupaffinity.h"

#include <QApplication>

int main(int argc, char **argv)
{
    StartupAffinity threads;
    FontConfigWarmUp fonts(threads);
    scaleWithScreenDpi();
    QApplication application(argc, argv);
    threads.releaseAfterFirstPaint();
    fonts.wait();
    useDialogFont();
    return runTool(argc, argv);
}
