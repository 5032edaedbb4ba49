/*
 * Points descriptor 2 at a temporary file with dup2(), and back again on destruction.
 */
#include "tests/support/standarderror.h"

#include <cstdio>
#include <unistd.h>

StandardErrorCapture::StandardErrorCapture()
{
    file.open();
    // Text buffered so far must still reach the old target.
    std::fflush(stderr);
    saved = dup(STDERR_FILENO);
    dup2(int(file.handle()), STDERR_FILENO);
}

StandardErrorCapture::~StandardErrorCapture()
{
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}

QByteArray StandardErrorCapture::text()
{
    std::fflush(stderr);
    QFile written(file.fileName());
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}
