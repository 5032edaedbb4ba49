// Running a program on Linux: the open file is executed, not its path, in a child whose standard
// channels are the null device; its start and its end are awaited within their limits.

#include "platform/awaitedrun.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace host {
namespace {

// Waits at most limitMs for the child to end and reaps it: true when it did, with its wait
// status in status.
bool awaitEnd(pid_t child, unsigned long limitMs, int &status)
{
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            return true;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long spentMs = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (spentMs >= static_cast<long long>(limitMs))
            return false;
        const timespec pause{0, 5000000};
        nanosleep(&pause, nullptr);
    }
}

// Ends a child that is still running, and says whether it went.
ProgramRun endChild(pid_t child)
{
    kill(child, SIGKILL);
    int status = 0;
    return {awaitEnd(child, EndingLimitMs, status) ? ProgramEnd::EndedAtLimit : ProgramEnd::StillRunning};
}

} // namespace

Result<ProgramRun> runProgramAwaited(const Folder &folder, const std::string &name, unsigned long startLimitMs,
                                     unsigned long endLimitMs)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return Failure{"\"" + name + "\" is no name of a folder entry"};
    // O_NONBLOCK: a named pipe put there does not hold the open.
    const int program = openat(int(folder.nativeHandle()), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (program < 0)
        return Failure{std::strerror(errno)};
    struct stat status;
    if (fstat(program, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()
        || (status.st_mode & (S_IWGRP | S_IWOTH)) || !(status.st_mode & S_IXUSR)) {
        close(program);
        return Failure{"it is not a program of this user's alone"};
    }
    const int nullDevice = open("/dev/null", O_RDWR | O_CLOEXEC);
    int report[2];
    if (nullDevice < 0 || pipe2(report, O_CLOEXEC) != 0) {
        const Failure failure{std::strerror(errno)};
        close(program);
        if (nullDevice >= 0)
            close(nullDevice);
        return failure;
    }
    std::string argument = name;
    char *arguments[] = {&argument[0], nullptr};
    const pid_t child = fork();
    if (child == 0) {
        // Only what may be called between fork and exec.
        for (int channel = 0; channel < 3; ++channel)
            dup2(nullDevice, channel);
        fexecve(program, arguments, environ);
        const int why = errno;
        (void)!write(report[1], &why, sizeof why);
        _exit(127);
    }
    const int forkError = errno;
    close(report[1]);
    close(program);
    close(nullDevice);
    if (child < 0) {
        close(report[0]);
        return Failure{std::strerror(forkError)};
    }

    // The report pipe closes when the exec succeeds; an exec that failed writes its errno first.
    pollfd started{report[0], POLLIN, 0};
    int polled;
    do
        polled = poll(&started, 1, int(startLimitMs));
    while (polled < 0 && errno == EINTR);
    int why = 0;
    const ssize_t got = polled > 0 ? read(report[0], &why, sizeof why) : -1;
    close(report[0]);
    if (polled <= 0) {
        endChild(child);
        return Failure{"it did not start within " + std::to_string(startLimitMs / 1000) + " s and was ended"};
    }
    int waitStatus = 0;
    if (got == sizeof why) {
        awaitEnd(child, EndingLimitMs, waitStatus); // it ends at once
        return Failure{std::strerror(why)};
    }
    if (awaitEnd(child, endLimitMs, waitStatus))
        return ProgramRun{ProgramEnd::Ended,
                          WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus)};
    return endChild(child);
}

} // namespace host
