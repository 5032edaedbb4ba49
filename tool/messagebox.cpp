/*
 * Maps the kind of a message to the matching QMessageBox call, which returns only after the user
 * has closed the box.
 */
#include "tool/messagebox.h"

#include <QMessageBox>

void showMessage(const Message &message, QWidget *parent)
{
    switch (message.kind) {
    case Message::Kind::Information: QMessageBox::information(parent, message.title, message.text); break;
    case Message::Kind::Warning: QMessageBox::warning(parent, message.title, message.text); break;
    case Message::Kind::Critical: QMessageBox::critical(parent, message.title, message.text); break;
    }
}
