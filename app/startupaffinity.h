#pragma once

#ifdef _WIN32
// The Windows program starts no reader thread of its own (see fontconfigwarmup.h): there is
// nothing to place.
class StartupAffinity
{
public:
    void moveToOtherCpus() const {}
    void releaseAfterFirstPaint() {}
    void release() {}
};
#else
#include <QObject>

#include <sched.h>

// Where the program's threads run while its first window comes up. On the two-CPU machine of
// our start-up benchmark the window was drawn sooner (README, "Figures") when the main thread,
// and the threads Qt starts from it meanwhile (the X event reader among them), kept to the CPU
// the program started on while fontconfig was read on the other one, than when the scheduler
// placed them. Once the first window has been painted, or when a run goes to its work without
// a window, every thread of the program gets back the CPUs it was started with.
class StartupAffinity : public QObject
{
public:
    // Holds the calling thread, the main thread, to the CPU it runs on, when the program may
    // use more than one.
    StartupAffinity();

    // Moves the calling thread, a helper started meanwhile, to the program's other CPUs.
    void moveToOtherCpus() const;

    // Gives every thread of the program its CPUs back once a widget has been painted and the
    // painting has reached the screen. Needs the application object.
    void releaseAfterFirstPaint();

    // Gives every thread of the program its CPUs back now, for a run that goes to its work
    // without a window: a program it starts would otherwise keep the one CPU for good. Needs
    // the application object.
    void release();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;

    cpu_set_t startCpus;
    int heldCpu = -1;
};
#endif
