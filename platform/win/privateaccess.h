#pragma once

// The access list the private folder is made with: full control for the user this process runs
// as, the Administrators and SYSTEM, passed on to every file and folder made inside, and
// protected, so that nothing of the folder above is added to it.

#include <windows.h>

#include <vector>

namespace platform {

class PrivateAccess
{
public:
    PrivateAccess()
    {
        user = currentUser();
        SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
        if (user.empty()
            || !AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                         0, 0, 0, &administrators)
            || !AllocateAndInitializeSid(&authority, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system))
            return;
        DWORD size = sizeof(ACL);
        for (PSID sid : owners())
            size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
        list.resize(size);
        const auto acl = reinterpret_cast<PACL>(list.data());
        bool made = InitializeAcl(acl, size, ACL_REVISION);
        for (PSID sid : owners())
            made = made
                   && AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                            FILE_ALL_ACCESS, sid);
        valid = made && InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)
                && SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)
                && SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        attributes = {sizeof attributes, &descriptor, FALSE};
    }
    ~PrivateAccess()
    {
        if (administrators)
            FreeSid(administrators);
        if (system)
            FreeSid(system);
    }
    PrivateAccess(const PrivateAccess &) = delete;
    PrivateAccess &operator=(const PrivateAccess &) = delete;

    // What CreateDirectoryW is given; null when the list could not be made.
    SECURITY_ATTRIBUTES *securityAttributes() { return valid ? &attributes : nullptr; }
    // The three it grants full control, in that order.
    std::vector<PSID> owners() const { return {PSID(const_cast<BYTE *>(user.data())), administrators, system}; }

private:
    // The SID of the user this process runs as, in a buffer of its own.
    static std::vector<BYTE> currentUser()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return {};
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        const bool told = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
        CloseHandle(token);
        if (!told)
            return {};
        const PSID sid = reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
        std::vector<BYTE> copy(GetLengthSid(sid));
        CopySid(DWORD(copy.size()), copy.data(), sid);
        return copy;
    }

    std::vector<BYTE> user;
    PSID administrators = nullptr;
    PSID system = nullptr;
    std::vector<BYTE> list;
    SECURITY_DESCRIPTOR descriptor = {};
    SECURITY_ATTRIBUTES attributes = {};
    bool valid = false;
};

} // namespace platform
