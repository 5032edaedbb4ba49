#pragma once

#include <linux/capability.h>

// While it lives, this thread meets file permissions as a user without administrator rights
// does, even when the tests run as root: the rights to pass over them are set aside.
class WithoutOverridingPermissions
{
public:
    WithoutOverridingPermissions();
    ~WithoutOverridingPermissions();
    WithoutOverridingPermissions(const WithoutOverridingPermissions &) = delete;
    WithoutOverridingPermissions &operator=(const WithoutOverridingPermissions &) = delete;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] = {};
};
