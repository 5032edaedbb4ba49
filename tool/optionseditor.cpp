// "SW Options...": the installed-options file in a plain text editor.

#include "tool/CToolDialog.h"
#include "platform/hostpath.h"
#include "core/installedoptionsfile.h"
#include "platform/safewrite.h"
#include "tool/messagebox.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <optional>

namespace {

// The editor's text with each line break as one LF. Not toPlainText(), which turns every
// no-break space into a plain space.
QString editedText(const QTextEdit &edit)
{
    return edit.document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'));
}

// The file's bytes; nullopt when there is no file. unread says why something that is there
// could not be read.
std::optional<QByteArray> readInstalledOptions(const QString &path, QString &unread)
{
    const QFileInfo entry(path);
    if (!entry.exists())
        return std::nullopt;
    QFile file(path);
    // Only a regular file is read: a FIFO or a device in its place would be read forever.
    if (!entry.isFile())
        unread = QStringLiteral("It is not a file.");
    else if (!file.open(QIODevice::ReadOnly))
        unread = file.errorString();
    else if (const QByteArray content = file.readAll(); file.error() == QFileDevice::NoError)
        return content;
    else
        unread = file.errorString();
    return std::nullopt;
}

} // namespace

void CToolDialog::optionsClicked()
{
    const QString path = hostPath(QLatin1String(InstalledOptions::Path));
    QString unread;
    const std::optional<QByteArray> content = readInstalledOptions(path, unread);
    // An editor opened empty over a file that is there would save nothing over it on OK.
    if (!unread.isEmpty()) {
        showMessage({Message::Kind::Warning, QStringLiteral("warning"),
                     QStringLiteral("The installed options could not be read from %1:\n%2\n\n"
                                    "The editor was not opened, so that nothing is saved over them.")
                         .arg(QLatin1String(InstalledOptions::Path), unread)},
                    nullptr);
        return;
    }

    QDialog editor(this);
    auto *layout = new QVBoxLayout;
    editor.setLayout(layout);
    auto *text = new QTextEdit(&editor);
    text->setLineWrapMode(QTextEdit::NoWrap);
    const bool fileRead = content.has_value();
    if (fileRead)
        text->setPlainText(QString::fromLatin1(*content));
    // The editor keeps one kind of line break, so the file's own line ends (CR LF, LF or a
    // lone CR) are known only to the file: text left as it was is not written back at all.
    const QString shown = editedText(*text);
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
        const QString edited = editedText(*text);
        if (fileRead && edited == shown)
            break;
        // Latin-1 with CR LF line ends.
        const Result<> saved =
            replaceFile(path, QString(edited).replace(QLatin1Char('\n'), QLatin1String("\r\n")).toLatin1());
        if (saved)
            break;
        showMessage({Message::Kind::Warning, QStringLiteral("warning"),
                     QStringLiteral("The installed options could not be saved to %1:\n%2")
                         .arg(QLatin1String(InstalledOptions::Path), QString::fromStdString(saved.failure().reason))},
                    nullptr);
    }
}
