#pragma once

// The fuzzer's bytes as a file that the text-mode reader can open.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline std::string inputFile(const std::uint8_t *data, std::size_t size)
{
    static const std::string path = [] {
        const char *folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/kvx-fuzz-" + std::to_string(getpid());
    }();
    FILE *file = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}
