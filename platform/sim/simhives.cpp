#include "simhives.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace {

bool makeDirectories(const std::string &path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

std::string hiveFile(const std::string &rootName)
{
    return hostRoot() + "/registry/" + rootName + ".reg";
}

} // namespace

std::optional<std::string> readWholeFile(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return text;
}

std::string hostRoot()
{
    if (const char *root = std::getenv("KVX_HOST_ROOT"); root && *root)
        return root;
    std::string base;
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        base = data;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = "/tmp";
    const std::string root = base + "/kvxtool/host";
    makeDirectories(root);
    return root;
}

LoadedHive loadHive(const std::string &rootName)
{
    LoadedHive loaded{regedit4::Hive(rootName)};
    const std::string path = hiveFile(rootName);
    if (access(path.c_str(), F_OK) != 0)
        return loaded; // a missing file is an empty hive
    const auto text = readWholeFile(path);
    if (!text) {
        loaded.readable = false;
        loaded.replaceable = false;
        return loaded;
    }
    const auto operations = regedit4::parse(*text);
    if (!operations) {
        loaded.replaceable = false;
        return loaded;
    }
    loaded.hive.apply(*operations);
    return loaded;
}

bool saveHive(const std::string &rootName, const regedit4::Hive &hive)
{
    const std::string path = hiveFile(rootName);
    if (!makeDirectories(path.substr(0, path.rfind('/'))))
        return false;
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const std::string text = hive.serialize();
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

} // namespace sim
