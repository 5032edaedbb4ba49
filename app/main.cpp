/*
 * Sets up Qt, then exits with runTool's result.
 */
#include "app/dialogfont.h"
#include "app/qtcompat.h"
#include "app/runmodes.h"

#include <QApplication>

int main(int argc, char **argv)
{
    scaleWithScreenDpi();
    QApplication application(argc, argv);
    // Set before runTool builds any dialog.
    useDialogFont();
    return runTool(argc, argv);
}
