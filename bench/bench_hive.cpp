// The simulated registry on hives of one size in other shapes: a commit's import into the hive
// (the hive file read as regedit reads it, the import applied keeping every other line, the new
// text) and the hive read back from that text, as the program's read-back reads it. Ours is the
// hive of an unusual shape: one key thousands of levels deep on one line, thousands of values of
// such a key, or keys that each open the path of the one before and one level more; the reference is a tree of keys as
// an exported SOFTWARE hive holds them (seven levels, two values each) of the same size. Each at SIZE KiB and at ten
// times that (default 80), PAIRS pairs (default 7) taking turns going first. Prints the median ratio ours/reference:
// where the work grows with the hive's size whatever its shape, it stays near 1 at both sizes.
// Usage: bench_hive [SIZE_KIB [PAIRS]]

#include "bench/pairs.h"
#include "platform/sim/hivedocument.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char *const Root = "HKEY_LOCAL_MACHINE";
const char *const CommitImport = "REGEDIT4\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik-Olm\\KVx Firmware]\r\n"
                                 "\"T&O Target\"=\"KVB04\"\r\n\"T&O LxiSupport\"=\"Enabled\"\r\n"
                                 "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]\r\n"
                                 "@=\"1.0\"\r\n";
const int FanOut[] = {1000000, 6, 5, 4, 3, 2, 2}; // the first level grows until the size is reached
// Read after every run, so that no work can be left out as unused.
volatile bool sink;

// Keys below path until text holds size bytes, each with a name and a number.
void addTree(std::string &text, std::size_t size, const std::string &path, std::size_t depth, int &made)
{
    if (depth == sizeof FanOut / sizeof *FanOut)
        return;
    for (int i = 0; i < FanOut[depth] && text.size() < size; ++i) {
        const std::string key = path + "\\Key" + std::to_string(made++) + "{0A1B2C3D-" + std::to_string(i) + "}";
        text += "[" + key + "]\r\n\"Name\"=\"Component " + std::to_string(i)
                + "\"\r\n\"Flags\"=dword:" + std::to_string(i % 10) + "\r\n\r\n";
        addTree(text, size, key, depth + 1, made);
    }
}

std::string treeHive(std::size_t size)
{
    std::string text = "REGEDIT4\r\n\r\n";
    int made = 0;
    addTree(text, size, std::string(Root) + "\\SOFTWARE", 0, made);
    return text;
}

std::string deepKeyHive(std::size_t size)
{
    std::string text = "REGEDIT4\r\n\r\n[" + std::string(Root);
    while (text.size() < size)
        text += "\\A";
    return text + "]\r\n\"Deepest\"=\"1\"\r\n";
}

// A key 8,000 levels deep, then as many of its values as the size takes.
std::string deepKeyValuesHive(std::size_t size)
{
    std::string text = "REGEDIT4\r\n\r\n[" + std::string(Root);
    for (int i = 0; i < 8000; ++i)
        text += "\\A";
    text += "]\r\n";
    for (int i = 0; text.size() < size; ++i)
        text += "\"Value" + std::to_string(i) + "\"=\"1\"\r\n";
    return text;
}

std::string keyChainHive(std::size_t size)
{
    std::string text = "REGEDIT4\r\n\r\n", path = Root;
    while (text.size() < size) {
        path += "\\A";
        text += "[" + path + "]\r\n\"Level\"=dword:1\r\n";
    }
    return text;
}

double importAndReadBack(const std::string &hiveText, const std::vector<regedit4::Operation> &import)
{
    const auto start = std::chrono::steady_clock::now();
    auto document = regedit4::HiveDocument::fromText(Root, hiveText);
    document->apply(import);
    regedit4::Hive readBack(Root);
    readBack.apply(*regedit4::parse(document->text()));
    sink = readBack.hasKey("SOFTWARE\\Tarvik&Olm\\Hardware");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    const long kib = argc > 1 ? std::atol(argv[1]) : 80;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 7;
    if (kib < 1 || pairs < 1) {
        std::fprintf(stderr, "usage: bench_hive [SIZE_KIB [PAIRS]]\n");
        return 2;
    }
    const auto import = *regedit4::parse(CommitImport);
    struct Shape
    {
        const char *name;
        std::string (*hive)(std::size_t);
    };
    for (const Shape &shape : {Shape{"one deep key", deepKeyHive}, Shape{"the values of a deep key", deepKeyValuesHive},
                               Shape{"a chain of keys", keyChainHive}}) {
        for (const long size : {kib * 1024, kib * 10240}) {
            const std::string ours = shape.hive(std::size_t(size)), reference = treeHive(ours.size());
            std::printf("%s against a tree of keys, %ld KiB, %d pairs: ", shape.name, size / 1024, pairs);
            std::fflush(stdout);
            const std::vector<bench::Pair> measured = bench::measurePairs(
                pairs, [&] { return importAndReadBack(ours, import); },
                [&] { return importAndReadBack(reference, import); }, [](int, const bench::Pair &) {});
            std::printf("%.1f ms against %.1f ms, ratio ",
                        1000 * bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.ours; }).median,
                        1000
                            * bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.reference; }).median);
            bench::printSpread(
                bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.ours / pair.reference; }), 2);
            std::printf("\n");
        }
    }
    return 0;
}
