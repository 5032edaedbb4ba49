// The stick copy against cp: copyFile over setups of SIZE MiB in total (default 1024), and
// "cp" of the same files followed by a flush of each copy, ROUNDS times (default 5), in one run.
// Prints each round and the median throughput ratio (copyFile / cp; 1.0 is as fast as cp).

#include "CSetupDialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

double seconds(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e9; }

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const qint64 totalMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    QTemporaryDir folder(QDir::currentPath() + "/bench-copy-XXXXXX");
    const QStringList names{"tool.exe", "vortan.exe", "firmware.exe"};
    QStringList sources;
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < names.size(); ++i) {
        QFile file(folder.filePath(names[i]));
        file.open(QIODevice::WriteOnly);
        for (qint64 mib = 0; mib < totalMiB / names.size(); ++mib) {
            std::fill(block.begin(), block.end(), char(mib + i));
            file.write(block);
        }
        sources << file.fileName();
    }
    const double bytes = double(totalMiB / names.size() * names.size()) * (1 << 20);

    CSetupDialog wizard;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        QDir(folder.filePath("ours")).removeRecursively();
        QDir(folder.filePath("cp")).removeRecursively();
        QDir().mkpath(folder.filePath("ours"));
        QDir().mkpath(folder.filePath("cp"));

        // Each copy starts on a quiet disk: the write-back of what came before (the sources,
        // the other copy, the removed copies) is done first and not counted.
        QProcess::execute("sync", {});
        QElapsedTimer timer;
        timer.start();
        wizard.copiedBytes = 0;
        for (const QString &source : sources)
            if (!wizard.copyFile(source, folder.filePath("ours/" + QFileInfo(source).fileName())))
                return std::fprintf(stderr, "copy failed\n"), 1;
        const double ours = seconds(timer);

        QStringList copies;
        for (const QString &name : names)
            copies << folder.filePath("cp/" + name);
        QProcess::execute("sync", {});
        timer.restart();
        QProcess::execute("cp", QStringList(sources) << folder.filePath("cp"));
        QProcess::execute("sync", copies); // fsync of each copy, as copyFile does
        const double reference = seconds(timer);

        ratios.push_back(reference / ours);
        std::printf("round %d: copyFile %.0f MiB/s, cp+sync %.0f MiB/s, ratio %.2f\n", round + 1,
                    bytes / ours / (1 << 20), bytes / reference / (1 << 20), reference / ours);
    }
    std::printf("stick copy of %lld MiB: median throughput ratio copyFile/cp = %.2f (target >= 0.9)\n",
                totalMiB, median(ratios));
    return 0;
}
