#include "app/bringtofront.h"
#include "platform/host.h"

#include <QWidget>

void bringToFront(QWidget *widget)
{
    const platform::ForegroundThreads threads = platform::foregroundThreads();
    const auto window = static_cast<std::uintptr_t>(widget->winId());
    widget->show();
    widget->raise();
    widget->activateWindow();
    platform::bringWindowToTop(window, threads);
}
