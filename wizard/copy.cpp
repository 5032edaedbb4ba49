// Copying one setup onto the stick in large blocks.

#include "CSetupDialog.h"
#include "host.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// One buffer for every block of every copy: copies never overlap, since they run on the
// GUI thread and "Create Stick..." is disabled while one runs.
constexpr qint64 BlockSize = 5242880;
char copyBuffer[BlockSize];

} // namespace

bool CSetupDialog::copyFile(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return true;
    const qint64 size = QFileInfo(source).size();
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;

    qint64 written = 0;
    while (!in.atEnd()) {
        const qint64 read = in.read(copyBuffer, BlockSize);
        if (read <= 0)
            break; // a read error ends the copy; the size check below then fails it
        written += qMax<qint64>(0, out.write(copyBuffer, read));
        copiedBytes += read;
        showProgress();
        QCoreApplication::processEvents();
    }
    // The stick may be pulled as soon as the user is told it is ready: the data must be on it.
    const bool onMedium = host::flushToMedium(out.handle());
    out.close();
    if (size > written || !onMedium) {
        out.remove();
        return false;
    }
    return true;
}
