// The stick copy against cp: copyFile over three setups of SIZE MiB in total (default 1024)
// and "cp" of the same files, in PAIRS pairs (default 11) that take turns going first.
// Measured twice, each printed pair by pair and as the median ratio of the pairs with its range:
// - on a tmpfs (/dev/shm), where nothing waits for a medium: the CPU time cp takes against the
//   CPU time copyFile takes, the program's own overhead (1.0: it costs what cp costs). CPU
//   time, not the clock, so that other work on the machine does not count;
// - on the disk of the current folder, each copy started on a quiet disk and cp's copies
//   flushed as copyFile flushes its own: the throughput ratio copyFile/cp by the clock, the
//   figure users feel (1.0 is as fast as cp).

#include "CSetupDialog.h"
#include "pairs.h"
#include "stickcopies.h"

#include <QApplication>
#include <QProcess>

#include <cstdio>

namespace {

using namespace bench;

// Measures copyFile against cp in a folder below `base`: on a disk by the clock, with a quiet
// start and a flush of cp's copies; elsewhere by CPU time.
void measure(const char *where, const QString &base, bool onDisk, qint64 totalMiB, int pairs)
{
    StickBench stickBench(base, "kvx-bench-copy", totalMiB, onDisk);
    if (!stickBench.work.isValid()) {
        std::printf("%s: no folder for the copies in %s\n", where, qPrintable(base));
        return;
    }
    const QStringList &sources = stickBench.sources;
    const QTemporaryDir &work = stickBench.work;
    const double mib = stickBench.mib;
    CSetupDialog wizard;
    bool failed = false;
    const auto ours = [&]() -> double {
        stickBench.beforeRun();
        const QString folder = emptyFolder(work, "ours");
        stickBench.quietDisk();
        const Stopwatch stopwatch(!onDisk);
        wizard.copiedBytes = 0;
        for (const QString &source : sources)
            if (!wizard.copyFile(source, folder + "/" + QFileInfo(source).fileName())) {
                failed = true;
                return -1;
            }
        return stopwatch.seconds();
    };
    const auto cp = [&]() -> double {
        stickBench.beforeRun();
        const QString folder = emptyFolder(work, "cp");
        QStringList copies;
        for (const QString &name : setupNames)
            copies << folder + "/" + name;
        stickBench.quietDisk();
        const Stopwatch stopwatch(!onDisk);
        QProcess::execute("cp", QStringList(sources) << folder);
        if (onDisk)
            QProcess::execute("sync", copies); // fsync of each copy, as copyFile does
        return stopwatch.seconds();
    };

    std::printf("%s, %.0f MiB in 3 setups, %d pairs:\n", where, mib, pairs);
    const std::vector<bench::Pair> measured =
        bench::measurePairs(pairs, ours, cp, [&](int index, const bench::Pair &pair) {
            const char *first = bench::oursFirst(index) ? "copyFile" : "cp";
            if (onDisk)
                std::printf("  pair %2d, %s first: copyFile %5.0f MiB/s, cp %5.0f MiB/s, ratio %.2f\n", index + 1,
                            first, mib / pair.ours, mib / pair.reference, pair.reference / pair.ours);
            else
                std::printf("  pair %2d, %s first: copyFile %4.0f ms CPU, cp %4.0f ms CPU, ratio %.2f\n", index + 1,
                            first, pair.ours * 1000, pair.reference * 1000, pair.reference / pair.ours);
            std::fflush(stdout);
        });
    if (failed) {
        std::printf("%s: copyFile failed\n", where);
        return;
    }
    std::printf("%s: %s ", where, onDisk ? "throughput ratio copyFile/cp" : "CPU time ratio cp/copyFile");
    bench::printSpread(bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.reference / pair.ours; }), 2);
    std::printf(" over %zu pairs\n", measured.size());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const qint64 totalMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int pairs = argc > 2 ? QByteArray(argv[2]).toInt() : 11;
    onTmpfsAndDisk([&](const char *where, const QString &base, bool onDisk) {
        measure(where, base, onDisk, totalMiB, pairs);
    });
    return 0;
}
