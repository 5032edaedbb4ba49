// The commit on a simulation PC (registry file written, imported into the machine hive,
// deleted) on a hive of 10,000 keys against the same on a hive of 100 keys, in PAIRS pairs
// (default 9) that take turns going first. Prints the time per commit of each and how many
// times longer the large hive's commit takes, as the median of the pairs with its range.

#include "CToolDialog.h"
#include "pairs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void writeHive(const QString &root, int keys)
{
    QDir().mkpath(root + "/registry");
    QFile hive(root + "/registry/HKEY_LOCAL_MACHINE.reg");
    hive.open(QIODevice::WriteOnly);
    hive.write("REGEDIT4\r\n");
    for (int i = 0; i < keys; ++i)
        hive.write(QString("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor%1\\Product]\r\n\"Version\"=\"1.%1\"\r\n"
                           "\"Size\"=dword:%2\r\n")
                       .arg(i)
                       .arg(i, 8, 16, QLatin1Char('0'))
                       .toLatin1());
}

// Seconds per commit, over `commits` commits on the host.
double commitTime(const QTemporaryDir &host, int commits)
{
    qputenv("KVX_HOST_ROOT", QFile::encodeName(host.path()));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < commits; ++i) {
        CToolDialog dialog;
        dialog.hostType = 7;
        dialog.kvabutt->setChecked(true);
        dialog.deviceChanged = false;
        dialog.okClicked();
    }
    return double(timer.nsecsElapsed()) / 1e9 / commits;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int pairs = argc > 1 ? QByteArray(argv[1]).toInt() : 9;
    QTemporaryDir small, large;
    writeHive(small.path(), 100);
    writeHive(large.path(), 10000);
    // Each run takes about half a second, so that a single hiccup of the machine weighs little.
    const auto onLarge = [&] { return commitTime(large, 10); };
    const auto onSmall = [&] { return commitTime(small, 100); };

    std::printf("commit on a simulation PC, %d pairs:\n", pairs);
    const std::vector<bench::Pair> measured =
        bench::measurePairs(pairs, onLarge, onSmall, [](int index, const bench::Pair &pair) {
            std::printf("  pair %2d, %s first: 10,000 keys %.2f ms, 100 keys %.2f ms, ratio %.1f\n", index + 1,
                        bench::oursFirst(index) ? "10,000 keys" : "100 keys", pair.ours * 1000,
                        pair.reference * 1000, pair.ours / pair.reference);
            std::fflush(stdout);
        });
    std::printf("per commit: hive of 100 keys ");
    bench::printSpread(bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.reference * 1000; }), 2);
    std::printf(" ms, hive of 10,000 keys ");
    bench::printSpread(bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.ours * 1000; }), 2);
    std::printf(" ms\n100 times the keys take ");
    bench::printSpread(bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.ours / pair.reference; }), 1);
    std::printf(" times as long\n");
    return 0;
}
