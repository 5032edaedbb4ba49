// Imports COUNT REGEDIT4 files one after another into the simulated host of KVX_HOST_ROOT,
// the i-th setting "TAG i" under HKEY_LOCAL_MACHINE\SOFTWARE\Imports: one of the programs
// that import at once in the platform layer's test.
// Usage: hiveimporter TAG COUNT

#include "platform/host.h"
#include "platform/bytetext.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3)
        return 2;
    const QByteArray tag = argv[1];
    const int count = QByteArray(argv[2]).toInt();
    const QString importFile = QFile::decodeName(qgetenv("KVX_HOST_ROOT")) + "/import-" + utf8Text(tag) + ".reg";
    for (int i = 0; i < count; ++i) {
        QFile file(importFile);
        const QByteArray text = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Imports]\r\n\"" + tag + " "
                                + QByteArray::number(i) + "\"=dword:" + QByteArray::number(i, 16) + "\r\n";
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
        file.close();
        if (!platform::importRegistryFile(importFile.toStdString()))
            return 1;
    }
    return 0;
}
