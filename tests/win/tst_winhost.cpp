// The Windows backend of the platform layer against a real Win32 API (Wine): registry reads, the
// import through regedit, text-mode files, reading a file back from its medium. Plain C++:
// the backend has no Qt.

#include "platform/folder.h"
#include "platform/host.h"
#include "platform/logfile.h"
#include "core/hostclocks.h"
#include "platform/textmode.h"
#include "platform/awaitedrun.h"
#include "platform/privatefolder.h"
#include "platform/safewrite.h"
#include "platform/registrywrite.h"
#include "platform/win/awaitedrun.h"
#include "platform/win/privateaccess.h"
#include "platform/win/sysnative.h"

#include <windows.h>

#include <aclapi.h>

#include <io.h>
#include <process.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const std::string &what)
{
    ok ? ++passed : ++failed;
    if (!ok)
        std::printf("FAIL: %s\n", what.c_str());
}

// Why an operation failed, for a check's message; empty when it succeeded.
template <typename T>
std::string reasonOf(const Result<T> &result)
{
    return result ? std::string() : result.failure().reason;
}

// The descriptor a file was created at; -1 when it was not.
int descriptorOf(const Result<int> &created)
{
    return created ? *created : -1;
}

// The folder at path, for the checks that follow: one that does not open ends the test.
platform::Folder openedFolder(const std::string &path)
{
    Result<platform::Folder> opened = platform::Folder::open(path);
    if (!opened) {
        std::printf("FAIL: %s does not open: %s\n", path.c_str(), opened.failure().reason.c_str());
        std::exit(1);
    }
    return std::move(*opened);
}

const wchar_t *const Processor = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
const wchar_t *const WindowsVersion = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::string systemRoot()
{
    return platform::environmentVariable("SystemRoot").value_or("");
}

// Sets a value with Wine's own reg.exe, as an installer would: in the registry's 64-bit view,
// where a 64-bit Windows keeps the machine's values (a 32-bit reg.exe writes the 32-bit one).
void regAdd(const std::string &key, const std::string &name, const std::string &type, const std::string &data)
{
    const std::string reg = systemRoot() + "\\system32\\reg.exe";
    const std::string quotedKey = "\"" + key + "\"";
    const std::string quotedName = "\"" + name + "\"";
    const std::string quotedData = "\"" + data + "\"";
    const char *const arguments[] = {reg.c_str(), "add", quotedKey.c_str(), "/v", quotedName.c_str(), "/t",
                                     type.c_str(), "/d", quotedData.c_str(), "/f", "/reg:64", nullptr};
    _spawnv(_P_WAIT, reg.c_str(), arguments);
}

std::string temporaryFile(const char *name)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + name;
}

// A UTF-8 path for the wide file functions, which reach names beyond the ANSI code page.
std::wstring wide(const std::string &path)
{
    std::wstring text(MAX_PATH, L'\0');
    text.resize(MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &text[0], MAX_PATH) - 1);
    return text;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    FILE *stream = _wfopen(wide(path).c_str(), L"wb");
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fclose(stream);
}

std::string readFile(const std::string &path)
{
    std::string bytes;
    if (FILE *stream = _wfopen(wide(path).c_str(), L"rb")) {
        char buffer[256];
        bytes.append(buffer, std::fread(buffer, 1, sizeof buffer, stream));
        std::fclose(stream);
    }
    return bytes;
}

void clockTable()
{
    const struct
    {
        unsigned megahertz;
        int host; // 0: no host computer
    } rows[] = {{2100, 2}, {1000, 4}, {2195, 1}, {1600, 3}, {2196, 0}, {1401, 0}};
    for (const auto &row : rows) {
        regAdd("HKLM\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz", "REG_DWORD",
               std::to_string(row.megahertz));
        const auto clock = platform::readMachineDword(Processor, L"~MHz");
        check(clock && *clock == row.megahertz, "~MHz reads back " + std::to_string(row.megahertz));
        check(int(core::hostForClock(clock.value_or(0)).value_or(core::Host::OemFileUnreadable)) == row.host,
              "host for " + std::to_string(row.megahertz) + " MHz");
    }
}

void windowsVersion()
{
    for (const char *version : {"5.1", "6.1"}) {
        regAdd("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", "REG_SZ", version);
        const auto read = platform::readMachineString(WindowsVersion, L"CurrentVersion");
        check(read && *read == std::wstring(version, version + 3), std::string("CurrentVersion reads back ") + version);
    }
    check(!platform::readMachineString(WindowsVersion, L"NoSuchValue"), "a missing value is missing");
    check(!platform::readMachineDword(L"SOFTWARE\\No\\Such\\Key", L"x"), "a missing key is missing");
    check(!platform::readMachineDword(WindowsVersion, L"CurrentVersion"), "a string is no number");
}

void importThroughRegedit()
{
    // A space in the name, and a letter beyond the ANSI code page (a user's temporary folder
    // may hold one): the editor must still be given the file's own name.
    const std::string file = temporaryFile("kvx import \xC5\x81.reg");
    writeFile(file, "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik-Olm\\KVx Firmware]\r\n"
                    "\"T&O Target\"=\"KVB04\"\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]\r\n"
                    "@=\"1.0\"\r\n\"PCI\\\\VEN_10B5&DEV_5406\"=\"T&O KVA DSP-Modul Driver\"\r\n");
    const auto ran = platform::importRegistryFile(file);
    check(ran && *ran == platform::RegistryImport::Ran, "regedit ran");
    const auto target = platform::readMachineString(L"SOFTWARE\\Tarvik-Olm\\KVx Firmware", L"T&O Target");
    check(target && *target == L"KVB04", "the imported value reads back");
    const auto driver = platform::readMachineString(L"SOFTWARE\\Tarvik&Olm\\Hardware", L"PCI\\VEN_10B5&DEV_5406");
    check(driver && *driver == L"T&O KVA DSP-Modul Driver", "a doubled backslash names one");

    writeFile(file, "REGEDIT4\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm]\r\n");
    check(bool(platform::importRegistryFile(file)), "regedit ran again");
    check(!platform::readMachineString(L"SOFTWARE\\Tarvik&Olm\\Hardware", L"PCI\\VEN_10B5&DEV_5406"),
          "[-KEY] removes the key with its subkeys");
    // The read-back after an import: the first value that is not as the file set it.
    const std::wstring settings = L"SOFTWARE\\Tarvik-Olm\\KVx Firmware";
    const std::vector<platform::MachineValue> imported = {{settings, L"T&O Target", std::nullopt, L"KVB04"},
                                                          {settings, L"T&O Target", std::nullopt, L"KVB08"},
                                                          {settings, L"T&O Target", 4u, L""}};
    check(!platform::firstValueNotAsSet({imported[0], {Processor, L"~MHz", 1401u, L""}}), "values as set read back");
    check(platform::firstValueNotAsSet(imported) == std::optional<std::size_t>(1), "other data does not read back");
    check(platform::firstValueNotAsSet({imported[0], imported[2]}) == std::optional<std::size_t>(1),
          "a string does not read back as a number");
    // Where SystemRoot leads to no editor the start fails and says so; where there is no
    // SystemRoot, or "%SystemRoot%\regedit.exe" is longer than the editor's command buffer takes
    // (2051 bytes), there is no editor to run, and nothing fails.
    const std::string windows = systemRoot();
    struct
    {
        std::string systemRoot;
        bool tried;
        const char *what;
    } const outcomes[] = {
        {temporaryFile("kvx-no-editor"), true, "a SystemRoot without regedit.exe"},
        {"C:\\" + std::string(2051 - 3 - 12, 'w'), true, "an editor path of 2051 bytes"},
        {"C:\\" + std::string(2052 - 3 - 12, 'w'), false, "an editor path of 2052 bytes"},
        {"", false, "no SystemRoot"},
    };
    for (const auto &row : outcomes) {
        _putenv(("SystemRoot=" + row.systemRoot).c_str());
        const auto result = platform::importRegistryFile(file);
        const std::string told = result ? std::string() : result.failure().reason;
        if (row.tried)
            check(told.find("the registry editor " + row.systemRoot + "\\regedit.exe could not be started (") == 0,
                  std::string(row.what) + ": the editor that could not start is reported: " + told);
        else
            check(result && *result == platform::RegistryImport::NoEditor, std::string(row.what) + ": no editor runs");
    }
    _putenv(("SystemRoot=" + windows).c_str());
    check(systemRoot() == windows, "SystemRoot is back");
    DeleteFileW(wide(file).c_str());
}

void keyWithoutFullAccess()
{
    // A key whose access list denies everyone full access counts as missing.
    HKEY key = nullptr;
    // In the 64-bit view, where the platform layer reads (a 32-bit build's own lands in Wow6432Node).
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KvxLocked", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                    nullptr, &key, nullptr);
    DWORD value = 1;
    RegSetValueExW(key, L"v", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    ACL acl;
    InitializeAcl(&acl, sizeof acl, ACL_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE); // an empty list grants nothing
    const bool locked = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
    RegCloseKey(key);
    HKEY probe = nullptr;
    const bool enforced = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KvxLocked", 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                                        &probe)
                          != ERROR_SUCCESS;
    if (probe)
        RegCloseKey(probe);
    if (!locked || !enforced) {
        std::printf("SKIP: this Windows does not enforce key access lists\n");
        return;
    }
    check(!platform::readMachineDword(L"SOFTWARE\\KvxLocked", L"v"), "a key without full access is missing");
    // The commit names why such a key did not take its values, which regedit keeps to itself.
    const auto writable = platform::machineKeyWritable(L"SOFTWARE\\KvxLocked");
    check(!writable && !writable.failure().reason.empty(),
          "a key that cannot be written says why: " + reasonOf(writable));
    check(bool(platform::machineKeyWritable(L"SOFTWARE\\Microsoft")), "a key that can be written has no problem");
}

void textMode()
{
    const std::string file = temporaryFile("kvx-text.txt");
    writeFile(file, toTextModeBytes("one\ntwo\n") + "x");
    Result<TextModeReader> reader = TextModeReader::open(file);
    std::string piece, all;
    for (Result<bool> read = reader ? reader->readPiece(piece, 2) : Result<bool>(false); read && *read;
         read = reader->readPiece(piece, 2))
        all += piece + "|";
    check(all == "on|e\n|tw|o\n|x|", "text-mode pieces: " + all);
    DeleteFileA(file.c_str());
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const Result<TextModeReader> opened = TextModeReader::open(folder);
    check(!opened && opened.failure().kind == Failure::Kind::WrongType, "a folder does not open as a file");
}

void flushToMedium()
{
    const std::string file = temporaryFile("kvx-flush.bin");
    FILE *stream = std::fopen(file.c_str(), "wb");
    std::fputs("data", stream);
    std::fflush(stream);
    check(bool(platform::flushToMedium(_fileno(stream))), "a written file flushes to the medium");
    std::fclose(stream);
    DeleteFileA(file.c_str());
}

// run.sh made C:\kvx-links\link a symbolic link to the folder beside it; Wine shows it as a
// reparse point, as Windows shows links and junctions.
void links()
{
    check(platform::isLink("C:\\kvx-links\\link"), "a symbolic link is a link");
    check(platform::isLink("C:/kvx-links/link"), "a link named with forward slashes is a link");
    check(!platform::isLink("C:\\kvx-links\\target"), "a plain folder is no link");
    check(!platform::isLink("C:\\kvx-links\\missing"), "a missing entry is no link");
}

// A folder held open for a stick creation: entries made and removed through it, names that
// are no single entry refused, links not opened, and the folder itself kept in its place.
void heldFolder()
{
    const std::string base = temporaryFile("kvx-folder");
    CreateDirectoryW(wide(base).c_str(), nullptr);
    {
        const platform::Folder folder = openedFolder(base);
        check(bool(folder.makeFolder("sub")), "a subfolder is made through it");
        const int file = descriptorOf(folder.createFile("setup.exe"));
        check(file >= 0 && _write(file, "abc", 3) == 3, "a file is created through it");
        if (file >= 0)
            _close(file);
        // The identity of an open file, whatever name it was opened by: a hard link's.
        CreateHardLinkW(wide(base + "\\linked.exe").c_str(), wide(base + "\\setup.exe").c_str(), nullptr);
        const auto openedFile = platform::openRegularFile(base + "\\linked.exe");
        check(bool(openedFile), "a file opens for reading: " + (openedFile ? std::string() : openedFile.failure().reason));
        const int opened = openedFile ? *openedFile : -1;
        check(folder.holdsSameFile("setup.exe", opened), "an entry is the open file another name of it reached");
        check(!folder.holdsSameFile("sub", opened), "another entry is another file");
        check(folder.roomFreedByRemoving({"setup.exe"}) == 0, "removing a file with another name frees nothing");
        const auto clusters = folder.volume();
        check(clusters && folder.roomFreedByRemoving({"setup.exe", "linked.exe"}) == clusters->clusterBytes,
              "removing every name of a file frees its clusters, once");
        if (opened >= 0)
            _close(opened);
        // Created new: a hard link of the name is not written through.
        const int fresh = descriptorOf(folder.createFile("linked.exe"));
        check(fresh >= 0 && _write(fresh, "new!", 4) == 4, "a file is created anew over a hard link");
        if (fresh >= 0)
            _close(fresh);
        check(readFile(base + "\\setup.exe") == "abc" && readFile(base + "\\linked.exe") == "new!",
              "the file the hard link shared keeps its content");
        const auto room = folder.volume();
        check(room && room->freeBytes > 0 && room->clusterBytes > 0, "the volume tells its room");
        check(room && folder.roomFreedByRemoving({"setup.exe"}) == room->clusterBytes,
              "removing a file of one name frees the clusters it takes");
        check(folder.roomFreedByRemoving({"sub"}) == 0 && folder.roomFreedByRemoving({"missing"}) == 0,
              "removing a folder or nothing frees nothing");
        DeleteFileW(wide(base + "\\linked.exe").c_str());
        check(!folder.createFile("sub\\..\\..\\escape.exe") && !folder.createFile(".."),
              "a name that is no single entry is refused");
        check(!MoveFileW(wide(base).c_str(), wide(base + "-moved").c_str()), "the held folder cannot be renamed");
        check(folder.isStillAtPath(), "the held folder is where it was opened");
        check(bool(folder.rename("setup.exe", "final.exe")), "an entry is renamed through it");
        check(!folder.removeFile("sub"), "a subfolder is not removed as a file");
        check(!folder.removeFolder("final.exe"), "a file is not removed as a folder");
        check(folder.removeFile("final.exe") && folder.removeLink("final.exe"), "a file is removed through it");
        const auto full = folder.makeFolder("full") ? platform::Folder::open(folder, "full")
                                                    : Result<platform::Folder>(Failure{});
        const int kept = full ? descriptorOf(full->createFile("kept.txt")) : -1;
        if (kept >= 0)
            _close(kept);
        check(kept >= 0 && !folder.removeFolder("full"), "a folder that is not empty is not removed");
        {
            const auto held = platform::Folder::open(folder, "sub");
            check(held && !folder.removeFolder("sub"), "a folder held open is not removed");
        }
        check(folder.removeFolder("sub") && GetFileAttributesW(wide(base + "\\sub").c_str()) == INVALID_FILE_ATTRIBUTES,
              "an empty folder is removed through it once let go");
    }
    DeleteFileW(wide(base + "\\full\\kept.txt").c_str());
    RemoveDirectoryW(wide(base + "\\full").c_str());
    check(RemoveDirectoryW(wide(base).c_str()), "a folder no longer held can be removed");
    const platform::Folder links = openedFolder("C:\\kvx-links");
    check(bool(platform::Folder::open(links, "target")), "a subfolder opens through its parent");
    const auto link = platform::Folder::open(links, "link");
    check(!link && link.failure().kind == Failure::Kind::Link && !platform::Folder::open("C:\\kvx-links\\link"),
          "a link does not open as a folder: " + reasonOf(link));
    check(!links.removeFolder("link") && platform::isLink("C:\\kvx-links\\link")
              && platform::Folder::open(links, "target"),
          "a link is not removed as a folder, nor the folder it points to");
    const auto withSeparator = platform::Folder::open("C:/kvx-links/link/");
    check(!withSeparator && withSeparator.failure().reason == "it is a link, not a folder"
              && withSeparator.failure().kind == Failure::Kind::Link,
          "a link with a separator after it does not open either: " + reasonOf(withSeparator));
    const auto missing = platform::Folder::open(links, "missing");
    check(!missing && missing.failure().kind == Failure::Kind::NotThere, "a missing folder is told as not there");
    check(platform::Folder::open("C:/kvx-links/target/") && platform::Folder::open("C:/"),
          "a folder or a drive with a separator after it opens");
}

// What a stick's folder cannot lose on Windows, found before anything goes: a file another
// program holds open, with delete sharing or without, and one whose deletion is pending. A
// read-only file goes as "del /f" removes it. The listing tells hidden and system entries.
void removableEntries()
{
    const std::string base = temporaryFile("kvx-removal");
    CreateDirectoryW(wide(base).c_str(), nullptr);
    const auto entry = [&](const char *name) { return wide(base + "\\" + name); };
    for (const char *name : {"readonly.exe", "held.exe", "shared.exe", "pending.exe", "system.exe", "hidden.exe"})
        writeFile(base + "\\" + name, "old");
    SetFileAttributesW(entry("readonly.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(entry("system.exe").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesW(entry("hidden.exe").c_str(), FILE_ATTRIBUTE_HIDDEN);
    const HANDLE held = CreateFileW(entry("held.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
    const HANDLE shared = CreateFileW(entry("shared.exe").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
    const HANDLE pending = CreateFileW(entry("pending.exe").c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr);
    const bool markedForDeletion = DeleteFileW(entry("pending.exe").c_str());
    {
        const platform::Folder folder = openedFolder(base);
        const auto readOnlyCan = folder.canRemoveFile("readonly.exe");
        check(bool(readOnlyCan), "a read-only file can go: " + reasonOf(readOnlyCan));
        const auto readOnly = [&] {
            const DWORD attributes = GetFileAttributesW(entry("readonly.exe").c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
        };
        check(readOnly(), "the check leaves its attribute as it was");
        check(!folder.removeFile("readonly.exe") && readOnly(), "a plain removal leaves a read-only file as it was");
        const auto readOnlyRemoved = folder.removeFile("readonly.exe", platform::ReadOnly::Cleared);
        check(readOnlyRemoved && GetFileAttributesW(entry("readonly.exe").c_str()) == INVALID_FILE_ATTRIBUTES,
              "a read-only file goes as del /f removes it: " + reasonOf(readOnlyRemoved));
        const auto heldCan = folder.canRemoveFile("held.exe");
        check(held != INVALID_HANDLE_VALUE && !heldCan && heldCan.failure().reason == "it is open in another program",
              "a file held open without delete sharing cannot go: " + reasonOf(heldCan));
        check(!folder.removeFile("held.exe", platform::ReadOnly::Cleared), "nor is it removed");
        const auto sharedCan = folder.canRemoveFile("shared.exe");
        check(shared != INVALID_HANDLE_VALUE && !sharedCan
                  && sharedCan.failure().reason == "it is open in another program",
              "a file held open with delete sharing cannot go: " + reasonOf(sharedCan));
        const auto sharedRemoved = folder.removeFile("shared.exe", platform::ReadOnly::Cleared);
        check(!sharedRemoved && GetFileAttributesW(entry("shared.exe").c_str()) != INVALID_FILE_ATTRIBUTES,
              "its removal is not told as done while its name stays: " + reasonOf(sharedRemoved));
        const auto pendingCan = folder.canRemoveFile("pending.exe");
        check(markedForDeletion && !pendingCan, "a file whose deletion is pending cannot go: " + reasonOf(pendingCan));
        check(bool(folder.canRemoveFile("missing.exe")), "a missing entry is no obstacle");
        bool system = false, hidden = false, listedHidden = false;
        const auto entries = folder.entries();
        check(bool(entries), "the folder is listed: " + reasonOf(entries));
        for (const platform::FolderEntry &listed : entries ? *entries : std::vector<platform::FolderEntry>()) {
            if (listed.name == "system.exe")
                system = listed.system && !listed.hidden && listed.kind == platform::FolderEntry::Kind::File;
            if (listed.name == "hidden.exe")
                hidden = listed.hidden && !listed.system;
            listedHidden |= listed.name == "held.exe" && (listed.hidden || listed.system);
        }
        check(system && hidden && !listedHidden, "the listing tells system and hidden entries");
        SetFileAttributesW(entry("system.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesW(entry("hidden.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    for (const HANDLE handle : {held, shared, pending})
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    for (const char *name : {"held.exe", "shared.exe", "system.exe", "hidden.exe"})
        DeleteFileW(entry(name).c_str());
    check(RemoveDirectoryW(wide(base).c_str()), "the folder is empty once the files are let go");
}

// A file another program maps into its memory (a setup running from the stick, a viewer's
// mapped file) has no handle left open, yet Windows does not delete it: the check must find it
// before the clean-up starts, as it finds a file held open.
void mappedEntry()
{
    const std::string base = temporaryFile("kvx-mapped");
    CreateDirectoryW(wide(base).c_str(), nullptr);
    writeFile(base + "\\mapped.exe", "old content");
    const HANDLE file = CreateFileW(wide(base + "\\mapped.exe").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const void *view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    CloseHandle(mapping);
    CloseHandle(file);
    {
        const platform::Folder folder = openedFolder(base);
        const auto can = folder.canRemoveFile("mapped.exe");
        const auto removed = folder.removeFile("mapped.exe", platform::ReadOnly::Cleared);
        check(view != nullptr && bool(can) == bool(removed),
              std::string("the check foretells the removal of a mapped file: can ") + (can ? "1" : "0") + ", removed "
                  + (removed ? "1" : "0") + " (" + reasonOf(can) + reasonOf(removed) + ")");
    }
    if (view)
        UnmapViewOfFile(view);
    DeleteFileW(wide(base + "\\mapped.exe").c_str());
    RemoveDirectoryW(wide(base).c_str());
}

// A folder's entries are written through to the medium, as the stick's are before it is called
// ready: through a writing handle of the folder held.
void flushedEntries()
{
    const std::string base = temporaryFile("kvx-flush");
    CreateDirectoryW(wide(base).c_str(), nullptr);
    {
        const platform::Folder folder = openedFolder(base);
        const int file = descriptorOf(folder.createFile("new.exe"));
        if (file >= 0)
            _close(file);
        const auto flushed = file >= 0 && folder.removeFile("new.exe") ? folder.flushEntries()
                                                                       : Failure{"the file was not made and removed"};
        check(bool(flushed), "a folder's entries are written through: " + reasonOf(flushed));
    }
    RemoveDirectoryW(wide(base).c_str());
}

// A chain of folders made and opened from a base down, a file replaced through its last, and
// the chain removed again innermost first; a link on the way stops the chain.
void folderChain()
{
    const std::string base = temporaryFile("kvx-chain");
    CreateDirectoryW(wide(base).c_str(), nullptr);
    {
        auto opened = platform::openFolderChain(base, {"autorun", "inner"}, true);
        if (!opened) {
            std::printf("FAIL: a missing chain is made and opened: %s\n", opened.failure().reason.c_str());
            std::exit(1);
        }
        platform::FolderChain &chain = *opened;
        check(chain.size() == 3, "a missing chain is made and opened");
        check(bool(platform::replaceFile(chain.back(), "autorun.cmd", "old")), "a file is written through the chain");
        const auto replaced = platform::replaceFile(chain.back(), "autorun.cmd", "new\r\n");
        check(replaced && readFile(base + "\\autorun\\inner\\autorun.cmd") == "new\r\n",
              "and replaced whole");
        check(GetFileAttributesW(wide(base + "\\autorun\\inner\\autorun.cmd.new").c_str()) == INVALID_FILE_ATTRIBUTES,
              "the new file is renamed over the old one");
        const int kept = descriptorOf(chain[1].createFile("kept.txt"));
        if (kept >= 0)
            _close(kept);
        check(bool(chain.back().removeFile("autorun.cmd")), "a file is removed through the chain");
        check(bool(platform::removeFolders(chain)) && chain.size() == 1
                  && GetFileAttributesW(wide(base + "\\autorun\\inner").c_str()) == INVALID_FILE_ATTRIBUTES
                  && GetFileAttributesW(wide(base + "\\autorun\\kept.txt").c_str()) != INVALID_FILE_ATTRIBUTES,
              "an empty folder goes, one that is not empty stays, and the first is never removed");
    }
    DeleteFileW(wide(base + "\\autorun\\kept.txt").c_str());
    RemoveDirectoryW(wide(base + "\\autorun").c_str());
    check(RemoveDirectoryW(wide(base).c_str()), "the chain lets go of its first folder");
    const auto throughLink = platform::openFolderChain("C:\\kvx-links", {"link", "inner"}, true);
    check(!throughLink && throughLink.failure().reason == "it is a link, not a folder"
              && throughLink.failure().kind == Failure::Kind::Link,
          "a link on the way ends the chain, with the reason: " + reasonOf(throughLink));
}

// The installed options' writer, through the folder: run.sh made C:\kvx-links\options.txt a
// link to theirs.txt beside it (Wine shows a link to a file as the file it points to).
void replacedOrOverwritten()
{
    const platform::Folder links = openedFolder("C:\\kvx-links");
    const std::string options = "C:\\kvx-links\\options.txt";
    const auto overLink = platform::replaceOrOverwriteFile(links, "options.txt", "new\r\n");
    check(overLink && readFile(options) == "new\r\n" && readFile("C:\\kvx-links\\theirs.txt") == "theirs",
          "a link in the file's place is replaced, and what it leads to stays: " + reasonOf(overLink));
    const auto replaced = platform::replaceOrOverwriteFile(links, "options.txt", "newer");
    check(replaced && readFile(options) == "newer", "a file is replaced whole: " + reasonOf(replaced));
    SetFileAttributesW(wide(options).c_str(), FILE_ATTRIBUTE_READONLY);
    const auto readOnly = platform::replaceOrOverwriteFile(links, "options.txt", "refused");
    check(!readOnly && readOnly.failure().kind == Failure::Kind::Denied && readFile(options) == "newer",
          "a read-only file is kept: " + reasonOf(readOnly));
    SetFileAttributesW(wide(options).c_str(), FILE_ATTRIBUTE_NORMAL);
    const auto folder = platform::replaceOrOverwriteFile(links, "target", "x");
    check(!folder && folder.failure().kind == Failure::Kind::WrongType, "a folder in the file's place stays");
    check(GetFileAttributesW(wide(options + ".new").c_str()) == INVALID_FILE_ATTRIBUTES
              && GetFileAttributesW(L"C:\\kvx-links\\target.new") == INVALID_FILE_ATTRIBUTES,
          "nothing is left beside them");
}

// A setup opened only as a file, and whether it changed since it was opened.
void regularFiles()
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // The kind is what a reader tells a missing file from one that cannot be read by.
    struct
    {
        std::string path;
        const char *reason;
        Failure::Kind kind;
    } const refused[] = {
        {temporaryFile("kvx-missing.exe"), "it is not there any more", Failure::Kind::NotThere},
        {temporaryFile("kvx-missing\\setup.exe"), "it is not there any more", Failure::Kind::NotThere},
        {folder, "it is not a file", Failure::Kind::WrongType},
        {"NUL", "it is not a file", Failure::Kind::WrongType},
    };
    for (const auto &row : refused) {
        const auto opened = platform::openRegularFile(row.path);
        const std::string reason = opened ? std::string("it opened") : opened.failure().reason;
        check(reason == row.reason && !opened && opened.failure().kind == row.kind,
              row.path + " does not open: " + reason + ", of the kind it is");
    }

    const std::string path = temporaryFile("kvx-setup.exe");
    writeFile(path, "setup");
    const auto openedSetup = platform::openRegularFile(path);
    const int file = openedSetup ? *openedSetup : -1;
    const auto opened = platform::stampOf(file);
    check(file >= 0 && opened && opened->size == 5 && opened->modified != 0 && opened->changed != 0,
          "a file's stamp tells its size and times");
    // Written in place with its size kept and its time set back: the change time still tells.
    Sleep(50);
    const HANDLE writer = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    FILETIME created, accessed, written;
    DWORD count = 0;
    const bool rewritten = GetFileTime(writer, &created, &accessed, &written) && WriteFile(writer, "S", 1, &count, nullptr)
                           && FlushFileBuffers(writer) && SetFileTime(writer, nullptr, nullptr, &written);
    CloseHandle(writer);
    const auto now = platform::stampOf(file);
    check(rewritten && now && now->size == opened->size && now->modified == opened->modified,
          "the rewritten file keeps its size and modification time");
    check(now && now->changed != opened->changed, "the rewritten file's change time tells");
    if (file >= 0)
        _close(file);
    DeleteFileW(wide(path).c_str());
}

// run.sh made S: a folder whose device is a FAT32 boot sector: Wine reports its file system.
void fatVolume()
{
    const std::string stick = "S:\\autorun";
    CreateDirectoryW(wide(stick).c_str(), nullptr);
    const auto room = openedFolder(stick).volume();
    check(room && room->fileSystem == "FAT32", "a FAT32 stick is told as one: " + (room ? room->fileSystem : "no volume"));
    const auto system = openedFolder(systemRoot()).volume();
    check(system && system->fileSystem == "NTFS", "the system drive is NTFS");
    RemoveDirectoryW(wide(stick).c_str());
}

void readBackFromMedium()
{
    // Unbuffered reads go in whole sectors: sizes that end inside a sector and inside a
    // second block, and a name beyond the ANSI code page (UTF-8 in, UTF-16 to Windows).
    const std::string name = "kvx-read-back-\xC3\x9C\xE2\x82\xAC.bin", path = temporaryFile(name.c_str());
    const std::wstring widePath = wide(path);
    const platform::Folder folder = openedFolder(temporaryFile(""));
    for (const std::size_t size : {std::size_t(0), std::size_t(1000), platform::ReadBackBlockSize + 513}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = char(i * 31 + i / 251);
        FILE *stream = _wfopen(widePath.c_str(), L"wb");
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::fflush(stream);
        check(bool(platform::flushToMedium(_fileno(stream))), "the file is on the medium");
        std::fclose(stream);

        std::string read;
        std::size_t largestBlock = 0;
        const bool ok = !!platform::readBackFromMedium(folder, name, size, [&](const char *data, std::size_t length) {
            read.append(data, length);
            largestBlock = std::max(largestBlock, length);
        });
        const std::string what = "a file of " + std::to_string(size) + " bytes reads back";
        check(ok && read == bytes, what);
        check(largestBlock <= platform::ReadBackBlockSize, what + " in blocks of at most 5 MiB");
        if (size > 10) {
            read.clear();
            const bool longer = !!platform::readBackFromMedium(
                folder, name, 10, [&](const char *data, std::size_t length) { read.append(data, length); });
            check(longer && read == bytes.substr(0, 11), what + " to one byte past what was written");
        }
    }
    DeleteFileW(widePath.c_str());
    bool called = false;
    const auto missing = platform::readBackFromMedium(folder, name, 0,
                                                      [&](const char *, std::size_t) { called = true; });
    check(!missing && !called && !missing.failure().reason.empty(), "a missing file does not read back, and says why");
}

// This program started again as the program awaited: "--end" ends at once, "--linger FILE"
// writes FILE after two seconds unless it is ended first.
std::optional<int> runAsChild(int argc, char **argv)
{
    if (argc == 2 && std::string(argv[1]) == "--end")
        return 0;
    if (argc == 3 && std::string(argv[1]) == "--linger") {
        Sleep(2000);
        writeFile(argv[2], "still running");
        return 0;
    }
    return std::nullopt;
}

void awaitedRun()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const auto ending = platform::startProgram(self, {L"--end"}, L"C:\\");
    check(ending && platform::awaitProgram(*ending, 30000).end == platform::ProgramEnd::Ended,
          "a program that ends in time is awaited");
    const std::string marker = temporaryFile("kvx-lingered.txt");
    DeleteFileW(wide(marker).c_str());
    const DWORD start = GetTickCount();
    const auto lingering = platform::startProgram(self, {L"--linger", wide(marker)}, L"C:\\");
    check(lingering && platform::awaitProgram(*lingering, 300).end == platform::ProgramEnd::EndedAtLimit,
          "a program past its limit has not ended in time");
    check(GetTickCount() - start < 1800, "the wait ends at its limit");
    Sleep(3000);
    check(GetFileAttributesW(wide(marker).c_str()) == INVALID_FILE_ATTRIBUTES, "a program past its limit is ended");
}

// The commit's private folder: an access list of its own, protected, for this user, the
// Administrators and SYSTEM alone; the analyzer written there and run through it, awaited, its
// standard channels on the null device; the folder gone afterwards.
void privateFolder()
{
    auto made = platform::PrivateFolder::make();
    check(bool(made), "a private folder is made in the temporary folder");
    if (!made)
        return;
    platform::PrivateFolder &folder = **made;
    const std::string path = folder.folder().path();
    check(path.rfind(temporaryFile(""), 0) == 0, "the private folder lies in the folder GetTempPath names");

    // The access list it is made with: protected, full control for the three alone, passed on.
    platform::PrivateAccess access;
    const SECURITY_ATTRIBUTES *attributes = access.securityAttributes();
    check(attributes && !attributes->bInheritHandle, "the private folder's access list is made");
    const auto aclOf = [](PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL &control) {
        BOOL present = FALSE, defaulted = FALSE;
        PACL acl = nullptr;
        DWORD revision = 0;
        GetSecurityDescriptorControl(descriptor, &control, &revision);
        return GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present ? acl : nullptr;
    };
    const auto grantsTheThree = [&](PACL acl, bool inheritable) {
        const std::vector<PSID> owners = access.owners();
        if (!acl || acl->AceCount != owners.size())
            return false;
        for (DWORD i = 0; i < acl->AceCount; ++i) {
            void *entry = nullptr;
            const auto ace = GetAce(acl, i, &entry) ? static_cast<ACCESS_ALLOWED_ACE *>(entry) : nullptr;
            const BYTE passedOn = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
            if (!ace || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE
                || (ace->Mask & FILE_ALL_ACCESS) != FILE_ALL_ACCESS
                || (inheritable && (ace->Header.AceFlags & passedOn) != passedOn)
                || !EqualSid(reinterpret_cast<PSID>(&ace->SidStart), owners[i]))
                return false;
        }
        return true;
    };
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    PACL acl = attributes ? aclOf(attributes->lpSecurityDescriptor, control) : nullptr;
    check((control & SE_DACL_PROTECTED) && grantsTheThree(acl, true),
          "the access list is protected and grants the user, the Administrators and SYSTEM alone full control, "
          "passed on to what is made inside");
    // What the folder holds, where Wine keeps access lists at all (it keeps none on a file
    // system without extended attributes, and then shows one made of the Unix mode).
    PSECURITY_DESCRIPTOR stored = nullptr;
    if (GetNamedSecurityInfoW(wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                              nullptr, &stored)
        == ERROR_SUCCESS) {
        aclOf(stored, control);
        if (control & SE_DACL_PROTECTED)
            check(grantsTheThree(acl, false), "the private folder holds that access list");
        else
            std::printf("SKIP: Wine keeps no access list of its own for the private folder here\n");
        LocalFree(stored);
    }

    // The analyzer built beside this program.
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring analyzer(self);
    analyzer = analyzer.substr(0, analyzer.find_last_of(L'\\') + 1) + L"AUDIOANALYZER.EXE";
    std::string bytes;
    if (FILE *file = _wfopen(analyzer.c_str(), L"rb")) {
        char block[65536];
        for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
            bytes.append(block, got);
        std::fclose(file);
    }
    check(!bytes.empty() && bool(folder.writeFile("AUDIOANALYZER.exe", bytes, true)), "the analyzer is written there");

    const std::string log = temporaryFile("kvx-private-analyzer.log");
    DeleteFileW(wide(log).c_str());
    SetEnvironmentVariableW(L"KVX_ANALYZER_LOG", wide(log).c_str());
    const auto ran = platform::runProgramAwaited(folder.folder(), "AUDIOANALYZER.exe", 30000, 30000);
    check(ran && ran->end == platform::ProgramEnd::Ended && ran->exitCode == 0
              && readFile(log).rfind("AUDIOANALYZER ran", 0) == 0,
          "the analyzer runs from the private folder and ends by itself");
    // Standard output on a pipe that nobody reads: a program given it would wait there for ever.
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    CreatePipe(&readEnd, &writeEnd, &inheritable, 4096);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    std::fflush(stdout);
    const int savedOutput = _dup(1);
    _dup2(_open_osfhandle(reinterpret_cast<std::intptr_t>(writeEnd), 0), 1);
    SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
    SetEnvironmentVariableW(L"KVX_ANALYZER_OUTPUT", L"1048576");
    const auto flooded = platform::runProgramAwaited(folder.folder(), "AUDIOANALYZER.exe", 30000, 10000);
    SetEnvironmentVariableW(L"KVX_ANALYZER_OUTPUT", nullptr);
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    _dup2(savedOutput, 1);
    CloseHandle(readEnd);
    check(flooded && flooded->end == platform::ProgramEnd::Ended,
          "what the analyzer writes to its output goes to the null device");
    SetEnvironmentVariableW(L"KVX_ANALYZER_LINGER", L"20");
    const DWORD start = GetTickCount();
    const auto lingered = platform::runProgramAwaited(folder.folder(), "AUDIOANALYZER.exe", 30000, 500);
    SetEnvironmentVariableW(L"KVX_ANALYZER_LINGER", nullptr);
    check(lingered && lingered->end == platform::ProgramEnd::EndedAtLimit && GetTickCount() - start < 6000,
          "an analyzer past its limit is ended and gone");
    // It runs in the private folder, and gets no handle of this tool's but the null device: not
    // this one's standard error, which a batch file's redirection gives inheritable.
    HANDLE errorRead = nullptr, errorWrite = nullptr;
    CreatePipe(&errorRead, &errorWrite, &inheritable, 4096);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, errorWrite);
    SetEnvironmentVariableW(L"KVX_ANALYZER_REPORT",
                            std::to_wstring(reinterpret_cast<std::uintptr_t>(errorWrite)).c_str());
    const auto reported = platform::runProgramAwaited(folder.folder(), "AUDIOANALYZER.exe", 30000, 10000);
    SetEnvironmentVariableW(L"KVX_ANALYZER_REPORT", nullptr);
    SetStdHandle(STD_ERROR_HANDLE, error);
    CloseHandle(errorRead);
    CloseHandle(errorWrite);
    const std::string report = readFile(log);
    const std::size_t where = report.rfind("directory ");
    const std::string directory = where == std::string::npos
                                      ? std::string()
                                      : report.substr(where + 10, report.find_first_of("\r\n", where) - where - 10);
    check(reported && reported->end == platform::ProgramEnd::Ended
              && report.find("handle not inherited") != std::string::npos
              && report.find("handle inherited") == std::string::npos,
          "the analyzer gets none of this tool's standard handles");
    check(directory == folder.folder().path() || directory == folder.folder().path() + "\\",
          "the analyzer runs in the private folder: " + directory);
    // It ends at once, but a copy of it that it started lingers: the run is not over until that
    // is gone too, and at the limit both are ended.
    SetEnvironmentVariableW(L"KVX_ANALYZER_CHILD", L"20");
    const auto parent = platform::runProgramAwaited(folder.folder(), "AUDIOANALYZER.exe", 30000, 1500);
    SetEnvironmentVariableW(L"KVX_ANALYZER_CHILD", nullptr);
    const std::string told = readFile(log);
    const std::size_t named = told.rfind("child ");
    const DWORD childId = named == std::string::npos ? 0 : DWORD(std::strtoul(told.c_str() + named + 6, nullptr, 10));
    const HANDLE child = childId ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, childId) : nullptr;
    const bool childRuns = child && WaitForSingleObject(child, 0) == WAIT_TIMEOUT;
    if (childRuns)
        TerminateProcess(child, 1); // not left to outlive the test
    if (child)
        CloseHandle(child);
    check(childId && parent && parent->end == platform::ProgramEnd::EndedAtLimit && parent->descendantsHeld
              && !childRuns,
          "a child the analyzer started is awaited, and ended with it at the limit");
    SetEnvironmentVariableW(L"KVX_ANALYZER_LOG", nullptr);
    const auto missing = platform::runProgramAwaited(folder.folder(), "missing.exe", 30000, 500);
    check(!missing && !missing.failure().reason.empty(), "a program that is not there does not start, and says why");
    made->reset();
    check(GetFileAttributesW(wide(path).c_str()) == INVALID_FILE_ATTRIBUTES,
          "the private folder goes with what it holds");

    // A temporary folder longer than MAX_PATH is used as it is named or refused, never replaced
    // (Qt 5 takes C:\tmp then).
    wchar_t saved[32768] = {};
    GetEnvironmentVariableW(L"TMP", saved, 32768);
    const std::string longFolder = temporaryFile("") + std::string(300, 'l');
    SetEnvironmentVariableW(L"TMP", std::wstring(longFolder.begin(), longFolder.end()).c_str()); // ASCII
    const auto longMade = platform::PrivateFolder::make();
    SetEnvironmentVariableW(L"TMP", *saved ? saved : nullptr);
    check(longMade ? (*longMade)->folder().path().rfind(longFolder, 0) == 0
                   : longMade.failure().reason.find("the temporary folder") != std::string::npos
                         || longMade.failure().reason.rfind(longFolder, 0) == 0,
          "a temporary folder longer than MAX_PATH is the one used, or refused: "
              + (longMade ? (*longMade)->folder().path() : longMade.failure().reason));
}

// What a 32-bit build on a 64-bit Windows reads instead of a fixed path: only the system folder
// itself is named anew.
void sysnativePaths()
{
    const struct {
        const char *path;
        const char *root;
        const char *read;
    } rows[] = {
        {"C:\\WINDOWS\\system32\\OEMINFO.INI", "C:\\WINDOWS", "C:\\WINDOWS\\Sysnative\\OEMINFO.INI"},
        {"c:\\windows\\SYSTEM32\\OEMINFO.INI", "C:\\Windows", "c:\\windows\\Sysnative\\OEMINFO.INI"},
        {"C:\\Windows\\system32", "C:\\Windows", "C:\\Windows\\Sysnative"},
        {"C:\\Windows\\system32x\\OEMINFO.INI", "C:\\Windows", "C:\\Windows\\system32x\\OEMINFO.INI"},
        {"C:\\Windows\\SysWOW64\\OEMINFO.INI", "C:\\Windows", "C:\\Windows\\SysWOW64\\OEMINFO.INI"},
        {"D:\\Windows\\system32\\OEMINFO.INI", "C:\\Windows", "D:\\Windows\\system32\\OEMINFO.INI"},
        {"C:\\KVA\\bin\\Startup.exe", "C:\\Windows", "C:\\KVA\\bin\\Startup.exe"},
        {"\\system32\\OEMINFO.INI", "", "\\system32\\OEMINFO.INI"},
    };
    for (const auto &row : rows)
        check(platform::sysnativePath(row.path, row.root) == row.read,
              std::string("under WoW64 ") + row.path + " reads " + row.read);
    // What the native editor is told of the registry file a 32-bit build wrote: the commit names
    // it as Qt does, with "/".
    const struct {
        const char *path;
        const char *told;
    } written[] = {
        {"C:/Windows/System32/config/systemprofile/AppData/Local/Temp/registry.reg",
         "C:/Windows/SysWOW64/config/systemprofile/AppData/Local/Temp/registry.reg"},
        {"C:\\Windows\\system32\\config\\systemprofile\\AppData\\Local\\Temp\\registry.reg",
         "C:\\Windows\\SysWOW64\\config\\systemprofile\\AppData\\Local\\Temp\\registry.reg"},
        {"C:/Users/a/AppData/Local/Temp/registry.reg", "C:/Users/a/AppData/Local/Temp/registry.reg"},
    };
    for (const auto &row : written)
        check(platform::syswow64Path(row.path, "C:\\Windows") == row.told,
              std::string("the native editor is told ") + row.told);
}

} // namespace

// A run's log: made new past what run.sh planted in C:\\kvx-logs (a file under the first name, a
// link to a folder under the second, a link to a file under the third), never written through
// any; a named log appended to, and refused where it is a link or a folder.
void logFiles()
{
    const std::string folder = "C:\\kvx-logs";
    {
        const platform::Folder opened = openedFolder(folder);
        auto created = platform::LogFile::createNew(opened, "run", ".log");
        check(bool(created) && created->path() == folder + "\\run-4.log" && created->wasEmpty(),
              "a new log takes the first name nothing stands under: "
                  + (created ? created->path() : created.failure().reason));
        check(created && created->append("new\r\n") && created->append("more\r\n"), "the new log is written");
    }
    check(readFile(folder + "\\run-4.log") == "new\r\nmore\r\n", "the new log holds what was written");
    check(readFile(folder + "\\run-1.log") == "planted", "the file planted under the first name stays as it was");
    check(platform::isLink(folder + "\\run-2.log")
              && GetFileAttributesW(L"C:\\kvx-logs\\target\\run-2.log") == INVALID_FILE_ATTRIBUTES,
          "the link to a folder planted under the second name stays, and nothing went where it points");
    check(readFile(folder + "\\target.txt") == "target", "nor through the link to a file under the third");
    check(!platform::LogFile::openForAppend(folder + "\\run-2.log"),
          "a named log that is a link to a folder is refused");
    check(!platform::LogFile::openForAppend(folder), "a named log that is a folder is refused");
    // A link to a file, opened as itself, is a reparse point on Windows (Vista and later make one);
    // Wine 8 makes none and shows a Unix one as the file.
    using CreateLink = BOOLEAN(WINAPI *)(LPCWSTR, LPCWSTR, DWORD);
    const auto createLink = reinterpret_cast<CreateLink>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkW")));
    if (createLink && createLink(L"C:\\kvx-logs\\file-link.log", L"C:\\kvx-logs\\target.txt", 0)
        && (GetFileAttributesW(L"C:\\kvx-logs\\file-link.log") & FILE_ATTRIBUTE_REPARSE_POINT)
        && GetFileAttributesW(L"C:\\kvx-logs\\file-link.log") != INVALID_FILE_ATTRIBUTES) {
        const auto link = platform::LogFile::openForAppend(folder + "\\file-link.log");
        check(!link && link.failure().reason == folder + "\\file-link.log: it is a link, not a file",
              "a named log that is a link to a file is refused");
    } else {
        std::printf("not tested: a named log that is a link to a file (no such link shows as one here)\n");
    }
    {
        const auto named = platform::LogFile::openForAppend(folder + "\\named.log");
        check(named && named->wasEmpty() && named->append("one\r\n"), "a named log is made");
    }
    {
        const auto named = platform::LogFile::openForAppend(folder + "\\named.log");
        check(named && !named->wasEmpty() && named->append("two\r\n"), "and appended to");
    }
    check(readFile(folder + "\\named.log") == "one\r\ntwo\r\n", "the named log holds both");
}

int main(int argc, char **argv)
{
    if (const auto childResult = runAsChild(argc, argv))
        return *childResult;
    check(!systemRoot().empty(), "SystemRoot is set");
    check(platform::localPath(platform::WindowsPath("C:\\KVA\\bin\\Startup.exe")).text() == "C:\\KVA\\bin\\Startup.exe",
          "fixed paths are used as they are");
    // The system folder by its name, but for a 32-bit build on a 64-bit Windows: through Sysnative.
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    check(platform::localPath(platform::WindowsPath(systemRoot() + "\\system32\\OEMINFO.INI")).text()
              == systemRoot() + (wow64 ? "\\Sysnative" : "\\system32") + "\\OEMINFO.INI",
          wow64 ? "a 32-bit build on a 64-bit Windows reads the system folder through Sysnative"
                : "the system folder is read by its name");
    sysnativePaths();
    clockTable();
    windowsVersion();
    importThroughRegedit();
    awaitedRun();
    privateFolder();
    keyWithoutFullAccess();
    textMode();
    flushToMedium();
    links();
    heldFolder();
    removableEntries();
    mappedEntry();
    flushedEntries();
    folderChain();
    replacedOrOverwritten();
    regularFiles();
    fatVolume();
    readBackFromMedium();
    logFiles();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
