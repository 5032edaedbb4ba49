#pragma once

#include "core/message.h"

class QWidget;

// Shows the message as a modal box with one OK button, over parent (none: no parent window):
// the tool dialog's boxes and the wizard's. Every message goes into the run's log at the moment
// it is told. In a run without windows it becomes one line on standard error instead of a box,
// "kind: title: text", and the run goes on as after OK.
void showMessage(const core::Message &message, QWidget *parent);

// Whether messages are boxes (the default) or, in a run without windows, lines on standard error.
void showMessagesAsBoxes(bool boxes);
