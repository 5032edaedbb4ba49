#include "startupaffinity.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdlib>
#include <dirent.h>

// Every affinity call may fail (a container may forbid it); the threads then run where the
// scheduler puts them, as without this class.
StartupAffinity::StartupAffinity()
{
    CPU_ZERO(&startCpus);
    if (sched_getaffinity(0, sizeof startCpus, &startCpus) != 0 || CPU_COUNT(&startCpus) < 2)
        return;
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0)
        heldCpu = cpu;
}

void StartupAffinity::moveToOtherCpus() const
{
    if (heldCpu < 0)
        return;
    cpu_set_t others = startCpus;
    CPU_CLR(heldCpu, &others);
    sched_setaffinity(0, sizeof others, &others);
}

void StartupAffinity::releaseAfterFirstPaint()
{
    if (heldCpu >= 0)
        QCoreApplication::instance()->installEventFilter(this);
}

bool StartupAffinity::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        QCoreApplication::instance()->removeEventFilter(this);
        // Posted now, run once the window's painting is done and flushed.
        QTimer::singleShot(0, this, [this] { release(); });
    }
    return false;
}

// The main thread first: a thread it starts from now on inherits the CPUs it has.
void StartupAffinity::release()
{
    if (heldCpu < 0)
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    sched_setaffinity(0, sizeof startCpus, &startCpus);
    if (DIR *threads = opendir("/proc/self/task")) {
        while (const dirent *thread = readdir(threads))
            if (thread->d_name[0] != '.')
                sched_setaffinity(std::atoi(thread->d_name), sizeof startCpus, &startCpus);
        closedir(threads);
    }
    heldCpu = -1;
}
