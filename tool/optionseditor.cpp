// "SW Options...": the installed-options file in a plain text editor.

#include "CToolDialog.h"
#include "hostpath.h"
#include "installedoptionsfile.h"
#include "safewrite.h"

#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

void CToolDialog::optionsClicked()
{
    QDialog editor(this);
    auto *layout = new QVBoxLayout;
    editor.setLayout(layout);
    auto *text = new QTextEdit(&editor);
    text->setLineWrapMode(QTextEdit::NoWrap);

    const QString path = hostPath(QLatin1String(InstalledOptions::Path));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        text->setPlainText(QString::fromLatin1(file.readAll()));
        file.close();
    }
    text->setFont(QFont(QStringLiteral("Courier"), 10));
    layout->addWidget(text);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(cancel, SIGNAL(clicked()), &editor, SLOT(reject()));
    buttons->addWidget(cancel);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    connect(ok, SIGNAL(clicked()), &editor, SLOT(accept()));
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    editor.resize(800, 600);
    // A failed save keeps the old file and the edited text: the user may try again or cancel.
    while (editor.exec() == QDialog::Accepted) {
        // Latin-1 with CR LF line ends.
        const QString failure =
            replaceFile(path, text->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")).toLatin1());
        if (failure.isEmpty())
            break;
        QMessageBox::warning(nullptr, QStringLiteral("warning"),
                             QStringLiteral("The installed options could not be saved to %1:\n%2")
                                 .arg(QLatin1String(InstalledOptions::Path), failure));
    }
}
