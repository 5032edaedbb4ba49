#pragma once

// Shared by the stick benchmarks: the setups they copy, a fresh folder for each copy, a
// stopwatch that reads the clock or the CPU time, and the two places they measure in.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/vfs.h>

namespace bench {

inline const QStringList setupNames{"tool.exe", "vortan.exe", "firmware.exe"};

inline bool isTmpfs(const QString &folder)
{
    struct statfs about;
    return statfs(QFile::encodeName(folder).constData(), &about) == 0 && about.f_type == TMPFS_MAGIC;
}

// Seconds by the clock, or of CPU time of this process and the children it waited for.
class Stopwatch
{
public:
    explicit Stopwatch(bool cpuTime) : cpuTime(cpuTime)
    {
        clock.start();
        start = now();
    }
    double seconds() const { return now() - start; }

private:
    double now() const
    {
        if (!cpuTime)
            return double(clock.nsecsElapsed()) / 1e9;
        double total = 0;
        for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
            rusage usage;
            getrusage(who, &usage);
            for (const timeval &time : {usage.ru_utime, usage.ru_stime})
                total += double(time.tv_sec) + double(time.tv_usec) / 1e6;
        }
        return total;
    }

    bool cpuTime;
    QElapsedTimer clock;
    double start;
};

// An empty folder for one copy, in place of the last copy there.
inline QString emptyFolder(const QTemporaryDir &work, const QString &name)
{
    QDir(work.filePath(name)).removeRecursively();
    QDir().mkpath(work.filePath(name));
    return work.filePath(name);
}

// Writes the setups (different bytes in every block) and returns their paths.
inline QStringList writeSetups(const QTemporaryDir &work, qint64 totalMiB)
{
    QStringList sources;
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < setupNames.size(); ++i) {
        QFile file(work.filePath(setupNames[i]));
        file.open(QIODevice::WriteOnly);
        for (qint64 mib = 0; mib < totalMiB / setupNames.size(); ++mib) {
            std::fill(block.begin(), block.end(), char(mib + i));
            file.write(block);
        }
        sources << file.fileName();
    }
    return sources;
}

// On a tmpfs the CPU time of a copy depends on where the kernel placed the sources' pages, and
// they stay where they are for as long as the files do: one run of cp measured 360 ms per GiB
// throughout, the next 260 ms. There the setups are written anew before the first run of every
// pair, so that a figure is the median over placements, not one placement. Call beforeRun()
// first thing in both programs' runs; every pair runs each once.
class SetupsPerPair
{
public:
    SetupsPerPair(const QTemporaryDir &work, qint64 totalMiB, bool anew)
        : work(work), totalMiB(totalMiB), anew(anew)
    {
    }
    void beforeRun()
    {
        if (anew && runs++ % 2 == 0)
            writeSetups(work, totalMiB);
    }

private:
    const QTemporaryDir &work;
    qint64 totalMiB;
    bool anew;
    int runs = 0;
};

// One measurement's setups in a fresh folder below `base`, and what both programs' timed runs
// do first: beforeRun() (see SetupsPerPair), then, once their folder is ready, quietDisk(),
// which on a disk starts the clock on a disk with nothing left to write.
struct StickBench
{
    StickBench(const QString &base, const char *name, qint64 totalMiB, bool onDisk)
        : work(base + "/" + name + "-XXXXXX"),
          onDisk(onDisk),
          sources(work.isValid() ? writeSetups(work, totalMiB) : QStringList()),
          mib(double(totalMiB / setupNames.size() * setupNames.size())),
          setups(work, totalMiB, !onDisk)
    {
    }
    void beforeRun() { setups.beforeRun(); }
    void quietDisk() const
    {
        if (onDisk)
            QProcess::execute("sync", {});
    }

    QTemporaryDir work;
    const bool onDisk;
    const QStringList sources;
    const double mib;

private:
    SetupsPerPair setups;
};

// Calls measure(where, base folder, on a disk) on a tmpfs (/dev/shm), by CPU time, then on the
// disk of the current folder, by the clock.
template <typename Measure>
void onTmpfsAndDisk(Measure measure)
{
    const QString tmpfs = "/dev/shm";
    if (isTmpfs(tmpfs))
        measure("on a tmpfs", tmpfs, false);
    else
        std::printf("on a tmpfs: %s is not a tmpfs, not measured\n", qPrintable(tmpfs));
    measure("on the disk, with a flush", QDir::currentPath(), true);
}

} // namespace bench
