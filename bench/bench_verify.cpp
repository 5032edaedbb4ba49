// A verified stick creation against its shell equivalent: "Create Stick..." as the user runs
// it (three setups of SIZE MiB in total, default 1024, copied; the start script written;
// everything read back from the medium and compared by SHA-256) against "cp" of the same
// files, a flush of each copy, its pages dropped from the cache and "cmp" of each copy with
// its source. PAIRS pairs (default 11) take turns going first. Measured as bench_copy
// measures: on a tmpfs (/dev/shm) by CPU time, the program's own cost (1.0: it costs what the
// reference costs); on the disk of the current folder by the clock, each side started on a
// quiet disk, the throughput ratio ours/reference (1.0 is as fast as the reference).

#include "CSetupDialog.h"
#include "modalanswerer.h"
#include "pairs.h"
#include "stickcopies.h"

#include <QApplication>
#include <QProcess>

#include <cstdio>

namespace {

using namespace bench;

const QString Ready = "information||the boot stick is ready to use now. Please remove it from your computer.";

void measure(const char *where, const QString &base, bool onDisk, qint64 totalMiB, int pairs)
{
    StickBench stickBench(base, "kvx-bench-verify", totalMiB, onDisk);
    if (!stickBench.work.isValid()) {
        std::printf("%s: no folder for the copies in %s\n", where, qPrintable(base));
        return;
    }
    const QStringList &sources = stickBench.sources;
    const QTemporaryDir &work = stickBench.work;
    const double mib = stickBench.mib;
    bool failed = false;
    const auto ours = [&]() -> double {
        stickBench.beforeRun();
        const QString stick = emptyFolder(work, "stick");
        ModalAnswerer answerer;
        answerer.chooserAnswers = QStringList{stick};
        CSetupDialog wizard;
        wizard.toolLabel->setText(sources[0]);
        wizard.vortanLabel->setText(sources[1]);
        wizard.firmwareLabel->setText(sources[2]);
        stickBench.quietDisk();
        const Stopwatch stopwatch(!onDisk);
        wizard.createbutt->click();
        const double seconds = stopwatch.seconds();
        failed = answerer.boxes() != QStringList{Ready};
        return failed ? -1 : seconds;
    };
    const auto reference = [&]() -> double {
        stickBench.beforeRun();
        const QString folder = emptyFolder(work, "reference");
        QStringList copies;
        for (const QString &name : setupNames)
            copies << folder + "/" + name;
        stickBench.quietDisk();
        const Stopwatch stopwatch(!onDisk);
        QProcess::execute("cp", QStringList(sources) << folder);
        QProcess::execute("sync", copies); // fsync of each copy
        for (const QString &copy : copies) // count=0 with nocache drops all of the file's pages
            QProcess::execute("dd", {"if=" + copy, "iflag=nocache", "count=0", "status=none"});
        for (int i = 0; i < copies.size(); ++i)
            if (QProcess::execute("cmp", {sources[i], copies[i]}) != 0)
                return -1;
        return stopwatch.seconds();
    };

    std::printf("%s, %.0f MiB in 3 setups, %d pairs:\n", where, mib, pairs);
    const std::vector<Pair> measured = measurePairs(pairs, ours, reference, [&](int index, const Pair &pair) {
        const char *first = oursFirst(index) ? "ours" : "reference";
        if (onDisk)
            std::printf("  pair %2d, %s first: verified creation %4.0f MiB/s, cp+sync+drop+cmp %4.0f MiB/s, ratio %.2f\n",
                        index + 1, first, mib / pair.ours, mib / pair.reference, pair.reference / pair.ours);
        else
            std::printf("  pair %2d, %s first: verified creation %5.0f ms CPU, cp+sync+drop+cmp %5.0f ms CPU, ratio %.2f\n",
                        index + 1, first, pair.ours * 1000, pair.reference * 1000, pair.reference / pair.ours);
        std::fflush(stdout);
    });
    if (measured.size() < size_t(pairs)) {
        std::printf("%s: %s\n", where, failed ? "the stick was not created" : "cmp found a difference");
        return;
    }
    std::printf("%s: %s ", where,
                onDisk ? "throughput ratio verified creation/reference" : "CPU time ratio reference/verified creation");
    printSpread(spreadOf(measured, [](const Pair &pair) { return pair.reference / pair.ours; }), 2);
    std::printf(" over %zu pairs; ours ", measured.size());
    printSpread(spreadOf(measured, [](const Pair &pair) { return pair.ours; }), 1);
    std::printf(" s, reference ");
    printSpread(spreadOf(measured, [](const Pair &pair) { return pair.reference; }), 1);
    std::printf(" s\n");
}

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
    onTmpfsAndDisk([&](const char *where, const QString &base, bool onDisk) {
        measure(where, base, onDisk, totalMiB, pairs);
    });
    return 0;
}
