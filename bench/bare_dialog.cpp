// The reference for start-up: a bare Qt program that shows an empty dialog.
#include <QApplication>
#include <QDialog>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("bare dialog");
    dialog.show();
    return application.exec();
}
