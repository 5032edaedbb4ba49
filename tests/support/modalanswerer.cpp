#include "tests/support/modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

ModalAnswerer::ModalAnswerer()
{
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::answer);
    timer.start(10);
}

QStringList ModalAnswerer::boxes() const
{
    QStringList lines;
    for (const SeenWindow &window : seen)
        if (window.kind == QLatin1String("warning") || window.kind == QLatin1String("critical")
            || window.kind == QLatin1String("information"))
            lines << window.kind + '|' + window.title + '|' + window.text;
    return lines;
}

void ModalAnswerer::answer()
{
    // A dialog may be run again after it closed: it is then a new window to answer.
    for (QWidget *closed : QApplication::topLevelWidgets())
        if (!closed->isVisible() && closed->property("answered").toBool()) {
            closed->setProperty("answered", false);
            closed->setProperty("sighted", false);
        }
    QWidget *widget = QApplication::activeModalWidget();
    if (!widget) {
        // A dialog that was shown before its exec() runs its loop without becoming modal.
        for (QWidget *topLevel : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(topLevel) && topLevel->isVisible()
                && !topLevel->property("answered").toBool())
                widget = topLevel;
    }
    if (!widget || !widget->isVisible() || widget->property("answered").toBool())
        return;
    // A window becomes visible before its exec() starts the loop that closing it ends:
    // answer on the next tick, when that loop runs.
    if (!widget->property("sighted").toBool()) {
        widget->setProperty("sighted", true);
        if (onSight)
            onSight(widget);
        return;
    }
    widget->setProperty("answered", true);
    SeenWindow window;
    window.title = widget->windowTitle();
    window.hasParent = widget->parentWidget() != nullptr;

    if (auto *box = qobject_cast<QMessageBox *>(widget)) {
        window.kind = box->icon() == QMessageBox::Warning    ? QStringLiteral("warning")
                      : box->icon() == QMessageBox::Critical ? QStringLiteral("critical")
                                                             : QStringLiteral("information");
        window.text = box->text();
        seen << window;
        box->buttons().first()->click();
    } else if (auto *chooser = qobject_cast<QFileDialog *>(widget)) {
        // A folder chooser is any that picks no files: Qt 5 runs getExistingDirectory() with
        // ShowDirsOnly in its own (since deprecated) DirectoryOnly mode, Qt 6 in Directory.
        const QFileDialog::FileMode mode = chooser->fileMode();
        const bool picksFiles = mode == QFileDialog::AnyFile || mode == QFileDialog::ExistingFile
                                || mode == QFileDialog::ExistingFiles;
        window.kind = picksFiles ? QStringLiteral("file") : QStringLiteral("directory");
        window.text = chooser->directory().absolutePath();
        window.resolvesLinks = !chooser->testOption(QFileDialog::DontResolveSymlinks);
        seen << window;
        const QString choice = chooserAnswers.isEmpty() ? QString() : chooserAnswers.takeFirst();
        if (choice.isEmpty()) {
            chooser->reject();
        } else {
            // Typed as a user would: the chooser's own selection follows its model, which
            // loads folders in the background.
            chooser->selectFile(choice);
            if (auto *fileName = chooser->findChild<QLineEdit *>("fileNameEdit"))
                fileName->setText(choice);
            QMetaObject::invokeMethod(chooser, "accept");
        }
    } else if (auto *dialog = qobject_cast<QDialog *>(widget)) {
        window.kind = QStringLiteral("dialog");
        seen << window;
        // Queued: what the handler starts may open modal windows that this timer must answer.
        QTimer::singleShot(0, dialog, [this, dialog] {
            if (onDialog)
                onDialog(dialog);
            else
                dialog->reject();
        });
    }
}
