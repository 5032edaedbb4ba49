#pragma once

class QWidget;

// Shows the widget and forces its window in front of whatever window has the focus now.
void bringToFront(QWidget *widget);
