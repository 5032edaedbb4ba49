#include "dialogfont.h"
#include "qtcompat.h"
#include "runmodes.h"

#include <QApplication>

int main(int argc, char **argv)
{
    scaleWithScreenDpi();
    QApplication application(argc, argv);
    useDialogFont();
    return runTool(argc, argv);
}
