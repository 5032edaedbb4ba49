#include "fontconfigwarmup.h"

#include <fontconfig/fontconfig.h>

// FcInit keeps the loaded configuration as fontconfig's current one for the process. A
// failure is left to Qt, which reports it when it loads the configuration itself.
FontConfigWarmUp::FontConfigWarmUp(const StartupAffinity &threads)
    : reader([&threads] {
        threads.moveToOtherCpus();
        FcInit();
    })
{
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    wait();
}

void FontConfigWarmUp::wait()
{
    if (reader.joinable())
        reader.join();
}
