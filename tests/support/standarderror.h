#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// While it lives, what this process writes to standard error goes into a file instead; text()
// gives what was written so far.
class StandardErrorCapture
{
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;

    QByteArray text();

private:
    QTemporaryFile file;
    int saved = -1;
};
