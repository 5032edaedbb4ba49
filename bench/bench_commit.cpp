// The commit on a simulation PC (registry file written, imported into the machine hive,
// deleted) with hives of 100, 1,000 and 10,000 keys. Prints the time per commit and how it
// grows against the hive's size.

#include "CToolDialog.h"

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

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int commits = 20;
    double first = 0;
    for (const int keys : {100, 1000, 10000}) {
        QTemporaryDir host;
        qputenv("KVX_HOST_ROOT", QFile::encodeName(host.path()));
        writeHive(host.path(), keys);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < commits; ++i) {
            CToolDialog dialog;
            dialog.hostType = 7;
            dialog.kvabutt->setChecked(true);
            dialog.deviceChanged = false;
            dialog.okClicked();
        }
        const double perCommit = double(timer.nsecsElapsed()) / 1e6 / commits;
        if (keys == 100)
            first = perCommit;
        std::printf("hive of %5d keys: %.2f ms per commit, %.1f times the 100-key commit for %d times the keys\n",
                    keys, perCommit, perCommit / first, keys / 100);
    }
    return 0;
}
