// A verified stick creation against its shell equivalent, in pairs in one run. Usage:
// bench_verify FOLDER [SIZE_MIB [PAIRS]]: setups of SIZE MiB in total (default 1024) in three
// files, a stick folder and a reference folder, all in FOLDER.
// Ours: "Create Stick..." as the user runs it: the setups copied, the start script written,
// everything read back from the medium and compared. The reference: cp of the same files, a
// flush of each copy, its pages dropped from the cache, then cmp of each copy with its source.
// Each pair runs both, alternating which goes first; it gives the throughput ratio
// ours/reference (1.0 is as fast as the reference). Prints each pair and min/median/max.

#include "CSetupDialog.h"
#include "modalanswerer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double seconds(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e9; }

// Each side starts on a quiet disk: the write-back of what came before (the sources, the
// other side's copies, the removed copies) is done first and not counted.
void settle(const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess::execute("sync", {});
}

double verifiedCreation(const QStringList &sources, const QString &stick)
{
    settle(stick);
    ModalAnswerer answerer;
    answerer.chooserAnswers = {stick};
    CSetupDialog wizard;
    wizard.toolLabel->setText(sources[0]);
    wizard.vortanLabel->setText(sources[1]);
    wizard.firmwareLabel->setText(sources[2]);
    QElapsedTimer timer;
    timer.start();
    wizard.createbutt->click();
    const double elapsed = seconds(timer);
    if (answerer.boxes() != QStringList{"information||the boot stick is ready to use now. Please remove it from your computer."})
        qFatal("the stick was not created: %s", qPrintable(answerer.boxes().join('\n')));
    return elapsed;
}

double copyFlushDropCompare(const QStringList &sources, const QString &target)
{
    settle(target);
    QStringList copies;
    for (const QString &source : sources)
        copies << target + '/' + QFileInfo(source).fileName();
    QElapsedTimer timer;
    timer.start();
    QProcess::execute("cp", QStringList(sources) << target);
    QProcess::execute("sync", copies); // fsync of each copy
    for (const QString &copy : copies) // count=0 with nocache drops the whole file's pages
        QProcess::execute("dd", {"if=" + copy, "iflag=nocache", "count=0", "status=none"});
    for (int i = 0; i < sources.size(); ++i)
        if (QProcess::execute("cmp", {sources[i], copies[i]}) != 0)
            qFatal("cmp found a difference");
    return seconds(timer);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication application(argc, argv);
    if (argc < 2)
        return std::fprintf(stderr, "usage: bench_verify FOLDER [SIZE_MIB [PAIRS]]\n"), 2;
    const qint64 totalMiB = argc > 2 ? QByteArray(argv[2]).toLongLong() : 1024;
    const int pairs = argc > 3 ? QByteArray(argv[3]).toInt() : 9;
    QTemporaryDir folder(QString::fromLocal8Bit(argv[1]) + "/bench-verify-XXXXXX");
    if (!folder.isValid())
        return std::fprintf(stderr, "cannot make a folder in %s\n", argv[1]), 1;

    // Three setups of differing bytes, so that a copy put in the wrong place would not compare.
    const QStringList names{"tool.exe", "vortan.exe", "firmware.exe"};
    QStringList sources;
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < names.size(); ++i) {
        QFile file(folder.filePath(names[i]));
        if (!file.open(QIODevice::WriteOnly))
            return std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName())), 1;
        // The last setup takes what does not divide evenly, so that the total is SIZE MiB.
        const qint64 setupMiB = totalMiB / names.size() + (i == names.size() - 1 ? totalMiB % names.size() : 0);
        for (qint64 mib = 0; mib < setupMiB; ++mib) {
            for (int j = 0; j < block.size(); j += 64)
                block[j] = char(mib * 7 + i + j);
            file.write(block);
        }
        sources << file.fileName();
    }
    const double mebibytes = double(totalMiB);

    std::vector<double> ratios, ourTimes, referenceTimes;
    for (int pair = 0; pair < pairs; ++pair) {
        double ours = 0, reference = 0;
        if (pair % 2 == 0) {
            ours = verifiedCreation(sources, folder.filePath("stick"));
            reference = copyFlushDropCompare(sources, folder.filePath("reference"));
        } else {
            reference = copyFlushDropCompare(sources, folder.filePath("reference"));
            ours = verifiedCreation(sources, folder.filePath("stick"));
        }
        ratios.push_back(reference / ours);
        ourTimes.push_back(ours);
        referenceTimes.push_back(reference);
        std::printf("pair %d (%s first): verified creation %.0f MiB/s, cp+sync+drop+cmp %.0f MiB/s, ratio %.2f\n",
                    pair + 1, pair % 2 == 0 ? "ours" : "reference", mebibytes / ours, mebibytes / reference,
                    reference / ours);
        std::fflush(stdout);
    }
    std::printf("verified creation of %.0f MiB in %s: throughput ratio ours/reference min %.2f, median %.2f, "
                "max %.2f over %d pairs (target >= 0.9); median %.2f s against %.2f s\n",
                mebibytes, argv[1], *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                *std::max_element(ratios.begin(), ratios.end()), pairs, median(ourTimes), median(referenceTimes));
    return 0;
}
