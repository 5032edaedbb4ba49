// Running a program on Linux: the open file is executed, not its path, in a child whose standard
// channels are the null device, in a process group of its own; its start and the end of the
// whole group are awaited within their limits.

#include "platform/awaitedrun.h"
#include "platform/sim/systemfailure.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace platform {
namespace {

// The descriptor, moved above the standard channels if it is one of their numbers (a tool
// started without them has its own descriptors there): the child's dup2s onto them would
// otherwise replace it. -1, errno set, when it is -1 or cannot be moved.
int aboveStandardChannels(int descriptor)
{
    if (descriptor < 0 || descriptor > 2)
        return descriptor;
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    const int why = errno;
    close(descriptor);
    errno = why;
    return moved;
}

// Whether a process of the group still runs. One that ended but that nobody reaped (its parent
// gone, under an init that reaps nothing, as in some containers) runs no longer, though kill()
// still finds it: /proc tells each one's state.
bool groupRuns(pid_t group)
{
    if (kill(-group, 0) != 0 && errno == ESRCH)
        return false;
    DIR *processes = opendir("/proc");
    if (!processes)
        return true;
    bool runs = false;
    while (const dirent *entry = readdir(processes)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        const int stat = openat(dirfd(processes), (std::string(entry->d_name) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (stat < 0)
            continue;
        char text[512];
        const ssize_t got = read(stat, text, sizeof text - 1);
        close(stat);
        text[got > 0 ? got : 0] = '\0';
        // "pid (name) state ppid pgrp ...": the name may hold anything, up to its last ')'.
        const char *afterName = std::strrchr(text, ')');
        char state = 0;
        int processGroup = 0;
        if (afterName && std::sscanf(afterName + 1, " %c %*d %d", &state, &processGroup) == 2 && processGroup == group
            && state != 'Z' && state != 'X') {
            runs = true;
            break;
        }
    }
    closedir(processes);
    return runs;
}

// Waits at most limitMs for the child to end and reaps it, with its wait status in status, and
// for every process it started in its group to end: true when all did. A descendant that left
// the group (setsid, setpgid) is neither awaited nor ended: nothing short of a container of its
// own would hold it.
bool awaitEnd(pid_t child, unsigned long limitMs, int &status)
{
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool reaped = false;
    for (;;) {
        if (!reaped) {
            const pid_t ended = waitpid(child, &status, WNOHANG);
            reaped = ended == child || (ended < 0 && errno != EINTR);
        }
        if (reaped && !groupRuns(child))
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

// Ends the child's group while something of it still runs, and says whether it went.
ProgramRun endChild(pid_t child)
{
    kill(-child, SIGKILL);
    int status = 0;
    return {awaitEnd(child, EndingLimitMs, status) ? ProgramEnd::EndedAtLimit : ProgramEnd::StillRunning};
}

} // namespace

Result<ProgramRun> runProgramAwaited(const Folder &folder, const std::string &name, unsigned long startLimitMs,
                                     unsigned long endLimitMs)
{
    // "." and ".." open as folders, which the check below refuses as no program.
    if (name.empty() || name.find('/') != std::string::npos)
        return notAName(name);
    // O_NONBLOCK: a named pipe put there does not hold the open.
    const int program = aboveStandardChannels(
        openat(int(folder.nativeHandle()), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (program < 0)
        return sim::systemFailure(errno);
    struct stat status;
    if (fstat(program, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()
        || (status.st_mode & (S_IWGRP | S_IWOTH)) || !(status.st_mode & S_IXUSR)) {
        close(program);
        return Failure{"it is not a program of this user's alone"};
    }
    const int nullDevice = aboveStandardChannels(open("/dev/null", O_RDWR | O_CLOEXEC));
    int report[2] = {-1, -1};
    if (nullDevice >= 0 && pipe2(report, O_CLOEXEC) == 0) {
        report[0] = aboveStandardChannels(report[0]);
        report[1] = aboveStandardChannels(report[1]);
    }
    if (nullDevice < 0 || report[0] < 0 || report[1] < 0) {
        const Failure failure = sim::systemFailure(errno);
        for (const int descriptor : {program, nullDevice, report[0], report[1]})
            if (descriptor >= 0)
                close(descriptor);
        return failure;
    }
    std::string argument = name;
    char *arguments[] = {&argument[0], nullptr};
    const pid_t child = fork();
    if (child == 0) {
        // Only what may be called between fork and exec. A process group of its own: what it
        // starts is awaited and ended with it.
        setpgid(0, 0);
        // In the private folder, not wherever this tool was started; and no descriptor of this
        // tool's passed on but the standard channels (where close_range is missing, those that
        // are not close-on-exec still are).
        (void)!fchdir(int(folder.nativeHandle()));
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        for (int channel = 0; channel < 3; ++channel)
            dup2(nullDevice, channel);
        fexecve(program, arguments, environ);
        const int why = errno;
        (void)!write(report[1], &why, sizeof why);
        _exit(127);
    }
    const int forkError = errno;
    // Also here, so that the group is there before anything is sent to it (the child may have
    // made it, or run the program, already: then this fails, and nothing is lost).
    if (child > 0)
        setpgid(child, child);
    close(report[1]);
    close(program);
    close(nullDevice);
    if (child < 0) {
        close(report[0]);
        return sim::systemFailure(forkError);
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
        return sim::systemFailure(why);
    }
    if (awaitEnd(child, endLimitMs, waitStatus))
        return ProgramRun{ProgramEnd::Ended,
                          WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus)};
    return endChild(child);
}

} // namespace platform
