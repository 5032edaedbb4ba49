// Start-up to a shown dialog against a bare Qt dialog with one label and one button, in
// pairs that take turns going first. Each program is started, timed until its window with
// the expected title is mapped on the X display and until the program has first drawn into
// it, then ended; its peak memory comes from the kernel. The dialog is shown when it is
// drawn: a program measures its texts before the map only when its widgets ask for their
// size (a group box's title does), the bare dialog only when it paints, after the map, so
// only the first drawing makes both pay for their first font. Prints each pair, the ratio
// kvxtool/bare dialog (1.0 is as fast) to the drawn and to the mapped window as the median of
// the pairs with its range, and the same for the peak memory.
// Usage: bench_startup PAIRS HOST_ROOT KVXTOOL BARE_DIALOG
//        bench_startup PAIRS HOST_ROOT KVXTOOL OTHER_KVXTOOL "KVA Installation Information V1.5.0"
// The second form measures against another build of the tool, which shows the window titled so
// and runs on the same host (the build before a change, say).

#include "bench/pairs.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char toolTitle[] = "KVA Installation Information V1.5.0";
const char bareTitle[] = "bare dialog";

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool hasTitle(Display *display, Window window, const char *title)
{
    char *name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return false;
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    return same;
}

// The major opcode of the DAMAGE extension's requests.
int damageRequests = 0;

// A window may be gone before its damage object or its title is asked for (Wine makes and
// destroys short-lived windows), or be one that takes input only and cannot be drawn into: such
// a request fails and the window is not the dialog. Any other error ends the benchmark, as
// Xlib's default handler would.
int ignoreOtherWindowsErrors(Display *display, XErrorEvent *error)
{
    if (error->request_code == damageRequests || error->error_code == BadWindow)
        return 0;
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "bench_startup: X error: %s (request %d)\n", text, error->request_code);
    std::exit(2);
}

struct Start
{
    double mapped = -1;
    double drawn = -1;
    long peakKiB = 0;
};

// Starts `program` in `folder` (with KVX_HOST_ROOT when `hostRoot` is given), waits at most
// 30 s until its window titled `title` is mapped and drawn, and ends it. Every window created
// meanwhile gets a damage object, created as soon as its creation is reported, long before it
// can be mapped and drawn: the first damage report after the map is the first drawing.
Start startAndEnd(Display *display, int damageEvents, const char *title, const char *program, const char *folder,
                  const char *hostRoot)
{
    // Each start waits half a second after the previous program ended: started at once, both
    // programs come up about 10 ms slower, an equal addend that would hide part of the
    // difference between them.
    usleep(500000);
    Start start;
    const double started = now();
    const pid_t child = fork();
    if (child == 0) {
        if (hostRoot)
            setenv("KVX_HOST_ROOT", hostRoot, 1);
        if (chdir(folder) != 0)
            _exit(127);
        // Qt's notes about the session would break up the table of pairs.
        const int nothing = open("/dev/null", O_WRONLY);
        dup2(nothing, STDOUT_FILENO);
        dup2(nothing, STDERR_FILENO);
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status;
    rusage usage;
    bool ended = false;
    Window shown = None;
    while (start.drawn < 0 && !ended && now() - started < 30) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify) {
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
                XFlush(display);
            } else if (event.type == MapNotify && hasTitle(display, event.xmap.window, title)) {
                start.mapped = now() - started;
                shown = event.xmap.window;
            } else if (event.type == damageEvents + XDamageNotify && shown != None &&
                       reinterpret_cast<XDamageNotifyEvent &>(event).drawable == shown) {
                start.drawn = now() - started;
                break;
            }
        }
        if (start.drawn < 0) {
            // Sleep until the display has something to say, so the probe takes no CPU from
            // the program it measures.
            pollfd displayFd = {ConnectionNumber(display), POLLIN, 0};
            poll(&displayFd, 1, 100);
            ended = wait4(child, &status, WNOHANG, &usage) == child;
        }
    }
    if (!ended) {
        usleep(200000); // let the program settle before its peak memory is read
        kill(child, SIGTERM);
        wait4(child, &status, 0, &usage);
    }
    start.peakKiB = usage.ru_maxrss;
    if (start.drawn < 0)
        std::fprintf(stderr, "bench_startup: %s %s a window titled '%s'%s\n", program,
                     start.mapped < 0 ? "showed no" : "drew nothing into", title, ended ? " and ended" : " within 30 s");
    return start;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: bench_startup PAIRS HOST_ROOT KVXTOOL BARE_DIALOG|OTHER_KVXTOOL [ITS_TITLE]\n");
        return 2;
    }
    const bool otherTool = argc == 6;
    const char *referenceTitle = otherTool ? argv[5] : bareTitle;
    const char *reference = otherTool ? "other kvxtool" : "bare dialog";
    const int pairs = std::atoi(argv[1]);
    const std::string hostRoot = std::filesystem::absolute(argv[2]);
    const std::string toolPath = std::filesystem::absolute(argv[3]);
    const std::string barePath = std::filesystem::absolute(argv[4]);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup: no X display\n");
        return 2;
    }
    int damageEvents, damageErrors;
    if (!XDamageQueryExtension(display, &damageEvents, &damageErrors) ||
        !XQueryExtension(display, "DAMAGE", &damageRequests, &damageEvents, &damageErrors)) {
        std::fprintf(stderr, "bench_startup: the X display has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(ignoreOtherWindowsErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    Start tool, bare;
    const auto runTool = [&] {
        tool = startAndEnd(display, damageEvents, toolTitle, toolPath.c_str(), hostRoot.c_str(), hostRoot.c_str());
        // What this run stored for the user goes, so that every run starts on the same host.
        std::filesystem::remove(hostRoot + "/registry/HKEY_CURRENT_USER.reg");
        return tool.drawn;
    };
    const auto runBare = [&] {
        bare = otherTool ? startAndEnd(display, damageEvents, referenceTitle, barePath.c_str(), hostRoot.c_str(),
                                       hostRoot.c_str())
                         : startAndEnd(display, damageEvents, referenceTitle, barePath.c_str(), "/", nullptr);
        if (otherTool)
            std::filesystem::remove(hostRoot + "/registry/HKEY_CURRENT_USER.reg");
        return bare.drawn;
    };
    std::vector<double> mappedRatios, memoryRatios;
    std::printf("start-up to the shown dialog, %d pairs:\n", pairs);
    const std::vector<bench::Pair> measured =
        bench::measurePairs(pairs, runTool, runBare, [&](int index, const bench::Pair &pair) {
            mappedRatios.push_back(tool.mapped / bare.mapped);
            memoryRatios.push_back(double(tool.peakKiB) / double(bare.peakKiB));
            std::printf("  pair %2d, %s first: kvxtool mapped %5.1f drawn %5.1f ms, %s mapped %5.1f drawn "
                        "%5.1f ms, ratio %.2f; peak memory %ld against %ld KiB\n",
                        index + 1, bench::oursFirst(index) ? "kvxtool" : reference, tool.mapped * 1000,
                        pair.ours * 1000, reference, bare.mapped * 1000, pair.reference * 1000,
                        pair.ours / pair.reference, tool.peakKiB, bare.peakKiB);
            std::fflush(stdout);
        });
    XCloseDisplay(display);
    if (int(measured.size()) < pairs)
        return 1;

    std::printf("drawn: kvxtool ");
    bench::printSpread(bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.ours * 1000; }), 1);
    std::printf(" ms, %s ", reference);
    bench::printSpread(bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.reference * 1000; }), 1);
    std::printf(" ms\nstart-up ratio kvxtool/%s to the drawn dialog ", reference);
    bench::printSpread(bench::spreadOf(measured, [](const bench::Pair &pair) { return pair.ours / pair.reference; }), 2);
    std::printf(" over %zu pairs\nstart-up ratio to the mapped window ", measured.size());
    bench::printSpread(bench::spreadOf(mappedRatios), 2);
    std::printf("\npeak memory ratio ");
    bench::printSpread(bench::spreadOf(memoryRatios), 2);
    std::printf(" (kvxtool %ld KiB, %s %ld KiB in the last pair)\n", tool.peakKiB, reference, bare.peakKiB);
    return 0;
}
