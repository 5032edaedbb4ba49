#include "tests/support/filetree.h"

#include <QDir>
#include <QDirIterator>

QStringList fileTree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString mark = info.isSymLink() ? QStringLiteral("@")
                             : info.isDir()   ? QStringLiteral("/")
                                              : QLatin1Char(':') + QString::number(info.size());
        entries << QDir(folder).relativeFilePath(info.filePath()) + mark;
    }
    entries.sort();
    return entries;
}
