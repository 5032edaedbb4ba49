#pragma once

#include "startupaffinity.h"

#ifdef _WIN32
// Windows serves fonts from the system; there is no configuration to read ahead.
class FontConfigWarmUp
{
public:
    explicit FontConfigWarmUp(const StartupAffinity &) {}
    void wait() {}
};
#else
#include <thread>

// The first text the dialog measures waits for fontconfig to read its configuration and
// font caches, the largest part of drawing the first text on X11. Reading them on a helper
// thread while QApplication connects to the display takes that wait off the start-up.
class FontConfigWarmUp
{
public:
    // The reader runs on the CPUs `threads` leaves to helpers.
    explicit FontConfigWarmUp(const StartupAffinity &threads);
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    // Returns once fontconfig is loaded; Qt then finds it ready instead of loading it.
    void wait();

private:
    std::thread reader;
};
#endif
