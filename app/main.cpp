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
    // A run that shows no window has no first paint to wait for.
    return runTool(argc, argv, [&threads] { threads.release(); });
}
