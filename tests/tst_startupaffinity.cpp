// Where the program's threads run while its first window comes up: the main thread held to
// its CPU, a helper moved to the others, and every thread, those started meanwhile included,
// given its CPUs back once a window has been painted, not before.

#include "startupaffinity.h"

#include <QTest>
#include <QWidget>

#include <future>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

cpu_set_t cpusOf(pid_t thread)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(thread, sizeof cpus, &cpus);
    return cpus;
}

pid_t currentThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// A thread started while the main thread is held, that sleeps until told to end: it does not
// compete for the held CPU with the code under test.
class WaitingThread
{
public:
    WaitingThread()
        : thread([this, toldToEnd = end.get_future()] {
            started.set_value(currentThread());
            toldToEnd.wait();
        })
        , id(started.get_future().get())
    {
    }
    ~WaitingThread()
    {
        end.set_value();
        thread.join();
    }
    pid_t tid() const { return id; }

private:
    std::promise<pid_t> started;
    std::promise<void> end;
    std::thread thread;
    const pid_t id;
};

// A window that notes where the main thread may run while it paints for the first time.
class FirstPaintProbe : public QWidget
{
public:
    bool painted = false;
    cpu_set_t mainThreadCpus;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!painted)
            mainThreadCpus = cpusOf(0);
        painted = true;
    }
};

} // namespace

class TestStartupAffinity : public QObject
{
    Q_OBJECT

private slots:
    void heldUntilTheFirstPaint();
};

void TestStartupAffinity::heldUntilTheFirstPaint()
{
    const cpu_set_t startCpus = cpusOf(0);
    if (CPU_COUNT(&startCpus) < 2)
        QSKIP("the machine lets this test use one CPU only: there is nothing to place");

    StartupAffinity threads;
    const cpu_set_t held = cpusOf(0);
    QCOMPARE(CPU_COUNT(&held), 1);
    int heldCpu = 0;
    while (!CPU_ISSET(heldCpu, &held))
        ++heldCpu;

    cpu_set_t helperCpus;
    std::thread helper([&] {
        threads.moveToOtherCpus();
        helperCpus = cpusOf(0);
    });
    helper.join();
    QVERIFY(!CPU_ISSET(heldCpu, &helperCpus));
    QCOMPARE(CPU_COUNT(&helperCpus), CPU_COUNT(&startCpus) - 1);

    WaitingThread startedMeanwhile;
    threads.releaseAfterFirstPaint();
    QObject bystander;
    QCoreApplication::postEvent(&bystander, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const cpu_set_t beforePaint = cpusOf(0);
    QVERIFY2(CPU_EQUAL(&beforePaint, &held), "released before any window was painted");

    FirstPaintProbe window;
    window.resize(120, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.painted);
    QVERIFY2(CPU_EQUAL(&window.mainThreadCpus, &held), "released before the window had painted");
    QTRY_VERIFY2([&] {
        const cpu_set_t now = cpusOf(0);
        return CPU_EQUAL(&now, &startCpus);
    }(), "the main thread did not get its CPUs back after the first paint");
    const cpu_set_t meanwhile = cpusOf(startedMeanwhile.tid());
    QVERIFY2(CPU_EQUAL(&meanwhile, &startCpus), "a thread started while held kept one CPU");
}

QTEST_MAIN(TestStartupAffinity)
#include "tst_startupaffinity.moc"
