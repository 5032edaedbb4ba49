#include "tests/support/withoutoverridingpermissions.h"

#include <sys/syscall.h>
#include <unistd.h>

WithoutOverridingPermissions::WithoutOverridingPermissions()
{
    syscall(SYS_capget, &header, saved);
    __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header, lowered);
}

WithoutOverridingPermissions::~WithoutOverridingPermissions() { syscall(SYS_capset, &header, saved); }
