#include "tool/messagebox.h"
#include "core/runlog.h"

#include <QMessageBox>

#include <cstdio>

namespace {

bool asBoxes = true;

// The text on one line: its line breaks, blank lines included, each one space.
QString oneLine(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

} // namespace

void showMessagesAsBoxes(bool boxes)
{
    asBoxes = boxes;
}

void showMessage(const core::Message &message, QWidget *parent)
{
    const QString kind = QLatin1String(core::kindName(message.kind));
    core::runlog::note(QStringLiteral("%1 %2 \"%3\":\n%4")
                           .arg(kind, asBoxes ? QStringLiteral("box") : QStringLiteral("message (no box: -quiet)"),
                                message.title, message.text));
    if (!asBoxes) {
        const QString line = kind + QStringLiteral(": ") + message.title + QStringLiteral(": ") + oneLine(message.text);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        return;
    }
    switch (message.kind) {
    case core::Message::Kind::Information: QMessageBox::information(parent, message.title, message.text); break;
    case core::Message::Kind::Warning: QMessageBox::warning(parent, message.title, message.text); break;
    case core::Message::Kind::Critical: QMessageBox::critical(parent, message.title, message.text); break;
    }
}
