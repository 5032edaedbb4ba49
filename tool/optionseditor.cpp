// "SW Options...": the installed-options file in a plain text editor.

#include "tool/CToolDialog.h"
#include "platform/hostpath.h"
#include "core/installedoptions.h"
#include "core/installedoptionsfile.h"
#include "platform/bytetext.h"
#include "platform/failuretext.h"
#include "platform/host.h"
#include "platform/textmode.h"
#include "tool/messagebox.h"

#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <optional>

using namespace core;

namespace {

// How many characters the file cannot hold a refusal names; the others it counts.
constexpr int NamedCharacters = 10;

// The editor's text with each line break as one LF. Not toPlainText(), which turns every
// no-break space into a plain space.
QString editedText(const QTextEdit &edit)
{
    return edit.document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'));
}

// The file's 8-bit text, one character per byte (Latin-1), or why the editor cannot show it
// as the file holds it. Text in a Unicode encoding would show as other characters and be
// saved so ("ÿþO" for UTF-16); a NUL shows as nothing, and would be saved around the user's
// edits unseen (a file in UTF-16 without a byte-order mark is full of them).
Result<QString> shownText(const QByteArray &bytes)
{
    const ByteOrderMark mark = byteOrderMarkOf(bytes.constData(), std::size_t(bytes.size()));
    if (mark.encoding != TextEncoding::EightBit)
        return failureOf(
            QStringLiteral("it is %1 text (it begins with a byte-order mark), and the editor shows 8-bit text only")
                .arg(QLatin1String(encodingName(mark.encoding))));
    if (const auto nul = bytes.indexOf('\0'); nul >= 0) {
        // Counted as the editor shows lines: CR LF, LF and a lone CR each end one.
        int line = 1;
        for (int i = 0; i < int(nul); ++i)
            line += bytes[i] == '\n' || (bytes[i] == '\r' && bytes[i + 1] != '\n');
        return failureOf(QStringLiteral("line %1 holds a NUL byte, which the editor cannot show").arg(line));
    }
    return latin1Text(bytes);
}

// The installed options as the editor shows them; nullopt when there is no file.
Result<std::optional<QString>> readInstalledOptions(const QString &path)
{
    // Only a regular file is read: a FIFO or a device in its place would be read forever. A
    // link that leads nowhere is no file, as a missing one.
    const Result<int> descriptor = platform::openRegularFile(path.toStdString());
    if (!descriptor
        && (descriptor.failure().kind == Failure::Kind::NotThere || descriptor.failure().kind == Failure::Kind::Link))
        return std::optional<QString>();
    if (!descriptor)
        return descriptor.failure();
    QFile file;
    if (!file.open(*descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return failureOf(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failureOf(file.errorString());
    const Result<QString> shown = shownText(bytes);
    if (!shown)
        return shown.failure();
    return std::optional<QString>(*shown);
}

// The characters of text that Latin-1 has no byte for, each once, in the order they first come:
// "€ (U+20AC)"; a lone surrogate by its code alone.
QStringList charactersOutsideLatin1(const QString &text)
{
    QStringList named;
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        if (text[i].unicode() <= 0xFF)
            continue;
        const bool pair = text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate();
        const uint code = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const QString shown = pair || !text[i].isSurrogate() ? text.mid(i, pair ? 2 : 1) + QLatin1Char(' ') : QString();
        const QString name = shown + QStringLiteral("(U+%1)").arg(code, 4, 16, QLatin1Char('0')).toUpper();
        if (!named.contains(name))
            named << name;
        i += pair;
    }
    return named;
}

// Writes the editor's text as the file holds it: Latin-1, CR LF line ends. Text with a
// character Latin-1 cannot hold is not written: it would be saved with "?" in its place; nor
// is one with a NUL (pasted), which would make a file the editor does not open.
Result<> saveInstalledOptions(const QString &text)
{
    if (const auto nul = text.indexOf(QChar(0)); nul >= 0)
        return failureOf(QStringLiteral("line %1 holds a NUL character, which the editor cannot show: remove it, "
                                        "or press Cancel to keep the file as it is")
                             .arg(text.left(nul).count(QLatin1Char('\n')) + 1));
    const QStringList outside = charactersOutsideLatin1(text);
    if (!outside.isEmpty()) {
        QString listed = outside.mid(0, NamedCharacters).join(QStringLiteral(", "));
        if (outside.size() > NamedCharacters)
            listed += QStringLiteral(" and %1 more").arg(outside.size() - NamedCharacters);
        return failureOf(QStringLiteral("the file holds one byte per character (Latin-1), and there is none for %1: "
                                        "replace or remove them, or press Cancel to keep the file as it is")
                             .arg(listed));
    }
    return replaceInstalledOptions(toTextModeBytes(text.toLatin1().toStdString()));
}

} // namespace

void CToolDialog::optionsClicked()
{
    const QString path = hostPath(InstalledOptions::Path);
    const Result<std::optional<QString>> content = readInstalledOptions(path);
    // An editor opened empty over a file that is there would save nothing over it on OK, and
    // one that shows other text than the file holds would save that.
    if (!content) {
        showMessage({Message::Kind::Warning, QStringLiteral("warning"),
                     QStringLiteral("The installed options could not be read from %1:\n%2\n\n"
                                    "The editor was not opened, so that nothing is saved over them.")
                         .arg(windowsText(InstalledOptions::Path), reasonText(content.failure()))},
                    nullptr);
        return;
    }

    QDialog editor(this);
    auto *layout = new QVBoxLayout;
    editor.setLayout(layout);
    auto *text = new QTextEdit(&editor);
    text->setLineWrapMode(QTextEdit::NoWrap);
    const bool fileRead = content->has_value();
    if (fileRead)
        text->setPlainText(**content);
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
        const Result<> saved = saveInstalledOptions(edited);
        if (saved)
            break;
        showMessage({Message::Kind::Warning, QStringLiteral("warning"),
                     QStringLiteral("The installed options could not be saved to %1:\n%2")
                         .arg(windowsText(InstalledOptions::Path), reasonText(saved.failure()))},
                    nullptr);
    }
}
