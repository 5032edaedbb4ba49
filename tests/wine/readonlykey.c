/* Leaves a registry key that everyone may read and nobody may change, as a policy may leave a
   key of the user's: its DACL grants Everyone KEY_READ alone and inherits nothing.
   Usage: readonlykey.exe HKCU|HKLM KEY */
#include <windows.h>
#include <aclapi.h>
#include <stdio.h>
#include <wchar.h>

int wmain(int argc, wchar_t **argv)
{
    HKEY key;
    EXPLICIT_ACCESSW access;
    PACL acl = NULL;
    LONG status;
    if (argc != 3)
        return 2;
    status = RegOpenKeyExW(wcscmp(argv[1], L"HKLM") == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, argv[2], 0,
                           WRITE_DAC | KEY_WOW64_64KEY, &key);
    if (status == ERROR_SUCCESS) {
        ZeroMemory(&access, sizeof access);
        access.grfAccessPermissions = KEY_READ;
        access.grfAccessMode = SET_ACCESS;
        access.grfInheritance = NO_INHERITANCE;
        access.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
        access.Trustee.ptstrName = L"EVERYONE";
        status = SetEntriesInAclW(1, &access, NULL, &acl);
    }
    if (status == ERROR_SUCCESS)
        status = SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                 NULL, NULL, acl, NULL);
    if (status != ERROR_SUCCESS)
        fprintf(stderr, "readonlykey: error %ld\n", status);
    return status == ERROR_SUCCESS ? 0 : 1;
}
