// The stick's checksum against memcpy of the same buffer, the limit a pass over memory can
// reach: the checksum runs over one block of the copy's size, again and again until SIZE MiB
// (default 1024) went through, and memcpy copies that block as often into a second buffer.
// PAIRS pairs (default 11) take turns going first. Prints each pair's throughput and the median
// ratio checksum/memcpy (1.0: the checksum goes as fast as memory is copied). Built for Linux
// and for Windows (run under Wine by bench/wine-checksum.sh).
// Usage: bench_checksum [SIZE_MIB [PAIRS]]

#include "core/stick/checksum.h"
#include "bench/pairs.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t BlockSize = 5242880; // a block of the copy and of the read-back

double secondsOf(void (*work)(int), int blocks)
{
    const auto start = std::chrono::steady_clock::now();
    work(blocks);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<char> source(BlockSize), destination(BlockSize);
// Read after every run, so that no pass can be left out as unused.
volatile char sink;

void checksumOf(int blocks)
{
    core::Checksum checksum;
    for (int i = 0; i < blocks; ++i)
        checksum.addData(source.data(), qint64(source.size()));
    sink = checksum.result().at(0);
}

void copyOf(int blocks)
{
    for (int i = 0; i < blocks; ++i) {
        std::memcpy(destination.data(), source.data(), source.size());
        sink = destination[std::size_t(i) % destination.size()];
    }
}

} // namespace

int main(int argc, char **argv)
{
    const long totalMiB = argc > 1 ? std::atol(argv[1]) : 1024;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 11;
    const int blocks = int(totalMiB * 1048576 / long(BlockSize));
    if (blocks < 1 || pairs < 1) {
        std::fprintf(stderr, "usage: bench_checksum [SIZE_MIB [PAIRS]]\n");
        return 2;
    }
    std::uint32_t generator = 1;
    for (char &byte : source) {
        generator = generator * 1664525u + 1013904223u;
        byte = char(generator >> 24);
    }
    const double mib = double(blocks) * double(BlockSize) / 1048576;

    std::printf("checksum XXH3-128 against memcpy, %.0f MiB in blocks of %zu bytes, %d pairs:\n", mib, BlockSize,
                pairs);
    const std::vector<bench::Pair> measured = bench::measurePairs(
        pairs, [&] { return secondsOf(checksumOf, blocks); }, [&] { return secondsOf(copyOf, blocks); },
        [&](int index, const bench::Pair &pair) {
            std::printf("  pair %2d, %s first: checksum %6.0f MiB/s, memcpy %6.0f MiB/s, ratio %.2f\n", index + 1,
                        bench::oursFirst(index) ? "checksum" : "memcpy", mib / pair.ours, mib / pair.reference,
                        pair.reference / pair.ours);
            std::fflush(stdout);
        });
    std::printf("checksum ");
    bench::printSpread(bench::spreadOf(measured, [&](const bench::Pair &pair) { return mib / pair.ours; }), 0);
    std::printf(" MiB/s, memcpy ");
    bench::printSpread(bench::spreadOf(measured, [&](const bench::Pair &pair) { return mib / pair.reference; }), 0);
    std::printf(" MiB/s\nthroughput ratio checksum/memcpy ");
    bench::printSpread(bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.reference / pair.ours; }), 2);
    std::printf(" over %zu pairs\n", measured.size());
    return 0;
}
