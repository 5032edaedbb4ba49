// The reference for start-up: a bare Qt program that shows a dialog with one label and one
// button. Any dialog with text pays for loading the first font and shaping the first text;
// an empty dialog would not.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("bare dialog");
    dialog.resize(200, 80);
    QLabel label("Host Computer", &dialog);
    label.setGeometry(10, 10, 180, 20);
    QPushButton button("OK", &dialog);
    button.setGeometry(110, 45, 80, 25);
    dialog.show();
    return application.exec();
}
