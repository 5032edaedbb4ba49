#pragma once

#include "core/message.h"

class QWidget;

// Shows the message as a modal box with one OK button, over parent (none: no parent window):
// the tool dialog's boxes and the wizard's.
void showMessage(const Message &message, QWidget *parent);
