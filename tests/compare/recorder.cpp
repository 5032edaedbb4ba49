// Runs the tool as the program does, on the offscreen platform, answering every modal window as
// a user who presses OK (message boxes) or Cancel (dialogs, choosers) would, and prints what it
// saw: one line per window, with its kind, parent, title and text. Two builds of the tool run
// through it over the same hosts must print and leave the same (tests/compare/compare.sh).

#include "app/runmodes.h"
#include "tests/support/modalanswerer.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    ModalAnswerer answerer;
    const int exitCode = runTool(argc, argv);
    for (const SeenWindow &window : answerer.seen)
        std::printf("%s|%s|%s|%s\n", qPrintable(window.kind), window.hasParent ? "parent" : "no parent",
                    qPrintable(window.title), qPrintable(QString(window.text).replace('\n', "\\n")));
    std::printf("exit %d\n", exitCode);
    return 0;
}
