// A verified stick creation against its shell equivalent, on the disk of the current folder:
// "Create Stick..." as the user runs it (three setups of SIZE MiB in total, default 1024,
// copied; the start script written; everything read back from the medium and compared by its
// checksum) against "cp" of the same files, a flush of each copy, its pages dropped from the
// cache and "cmp" of each copy with its source. PAIRS pairs (default 11) take turns going
// first, each side started on a quiet disk. Prints the throughput ratio ours/reference by the
// clock (1.0 is as fast as the reference; the target is at least 0.95).
// Usage: bench_verify [SIZE_MIB [PAIRS]]

#include "wizard/CSetupDialog.h"
#include "tests/support/modalanswerer.h"
#include "bench/pairs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using namespace bench;

const QStringList SetupNames{"tool.exe", "vortan.exe", "firmware.exe"};
const QString Ready = "information||the boot stick is ready to use now. Please remove it from your computer.";

// Writes the setups (different bytes in every MiB) and returns their paths.
QStringList writeSetups(const QTemporaryDir &work, qint64 totalMiB)
{
    QStringList sources;
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < SetupNames.size(); ++i) {
        QFile file(work.filePath(SetupNames[i]));
        file.open(QIODevice::WriteOnly);
        for (qint64 mib = 0; mib < totalMiB / SetupNames.size(); ++mib) {
            std::fill(block.begin(), block.end(), char(mib + i));
            file.write(block);
        }
        sources << file.fileName();
    }
    return sources;
}

// An empty folder for one run, in place of the last run's.
QString emptyFolder(const QTemporaryDir &work, const QString &name)
{
    QDir(work.filePath(name)).removeRecursively();
    QDir().mkpath(work.filePath(name));
    return work.filePath(name);
}

// The clock starts once the disk has nothing left to write.
QElapsedTimer startOnQuietDisk()
{
    QProcess::execute("sync", {});
    QElapsedTimer clock;
    clock.start();
    return clock;
}

double secondsSince(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e9; }

// Qt's offscreen platform notes every message box it cannot size; the pairs are what is read.
QtMessageHandler qtMessages = nullptr;

void dropSizeHintNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("propagateSizeHints")))
        qtMessages(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    qtMessages = qInstallMessageHandler(dropSizeHintNotes);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication application(argc, argv);
    const qint64 totalMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int pairs = argc > 2 ? QByteArray(argv[2]).toInt() : 11;

    const QTemporaryDir work(QDir::currentPath() + "/kvx-bench-verify-XXXXXX");
    if (!work.isValid()) {
        std::printf("no folder for the copies in %s\n", qPrintable(QDir::currentPath()));
        return 1;
    }
    const QStringList sources = writeSetups(work, totalMiB);
    const double mib = double(totalMiB / SetupNames.size() * SetupNames.size());

    bool failed = false;
    const auto ours = [&]() -> double {
        const QString stick = emptyFolder(work, "stick");
        ModalAnswerer answerer;
        answerer.chooserAnswers = QStringList{stick};
        CSetupDialog wizard;
        wizard.toolSetup = sources[0];
        wizard.vortanSetup = sources[1];
        wizard.firmwareSetup = sources[2];
        const QElapsedTimer clock = startOnQuietDisk();
        wizard.createbutt->click();
        const double seconds = secondsSince(clock);
        failed = answerer.boxes() != QStringList{Ready};
        return failed ? -1 : seconds;
    };
    const auto reference = [&]() -> double {
        const QString folder = emptyFolder(work, "reference");
        QStringList copies;
        for (const QString &name : SetupNames)
            copies << folder + "/" + name;
        const QElapsedTimer clock = startOnQuietDisk();
        QProcess::execute("cp", QStringList(sources) << folder);
        QProcess::execute("sync", copies); // fsync of each copy
        for (const QString &copy : copies) // count=0 with nocache drops all of the file's pages
            QProcess::execute("dd", {"if=" + copy, "iflag=nocache", "count=0", "status=none"});
        for (int i = 0; i < copies.size(); ++i)
            if (QProcess::execute("cmp", {sources[i], copies[i]}) != 0)
                return -1;
        return secondsSince(clock);
    };

    std::printf("verified stick creation on the disk, %.0f MiB in 3 setups, %d pairs:\n", mib, pairs);
    const std::vector<Pair> measured = measurePairs(pairs, ours, reference, [&](int index, const Pair &pair) {
        std::printf("  pair %2d, %s first: verified creation %4.0f MiB/s, cp+sync+drop+cmp %4.0f MiB/s, ratio %.2f\n",
                    index + 1, oursFirst(index) ? "ours" : "reference", mib / pair.ours, mib / pair.reference,
                    pair.reference / pair.ours);
        std::fflush(stdout);
    });
    if (measured.size() < size_t(pairs)) {
        std::printf("%s\n", failed ? "the stick was not created" : "cmp found a difference");
        return 1;
    }
    std::printf("throughput ratio verified creation/reference ");
    printSpread(spreadOf(measured, [](const Pair &pair) { return pair.reference / pair.ours; }), 2);
    std::printf(" over %zu pairs (target at least 0.95); ours ", measured.size());
    printSpread(spreadOf(measured, [](const Pair &pair) { return pair.ours; }), 1);
    std::printf(" s, reference ");
    printSpread(spreadOf(measured, [](const Pair &pair) { return pair.reference; }), 1);
    std::printf(" s\n");
    return 0;
}
