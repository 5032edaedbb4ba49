/* Starts a program and waits for a top-level window with the given title to be mapped on
 * the X display. Prints the seconds from start to map and the program's peak memory (KiB),
 * then ends the program. Usage: startup_probe TITLE PROGRAM [ARGUMENT...] */

#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* Whether the window carries the given title. */
static int hasTitle(Display *display, Window window, const char *title)
{
    char *name = NULL;
    if (!XFetchName(display, window, &name) || !name)
        return 0;
    const int same = strcmp(name, title) == 0;
    XFree(name);
    return same;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: startup_probe TITLE PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "startup_probe: no X display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double start = now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double shown = -1;
    while (shown < 0 && now() - start < 30) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && hasTitle(display, event.xmap.window, argv[1])) {
                shown = now() - start;
                break;
            }
        }
        if (shown < 0) {
            /* Sleep until the display has something to say, so the probe takes no CPU from
             * the program it measures. */
            struct pollfd display_fd = {ConnectionNumber(display), POLLIN, 0};
            poll(&display_fd, 1, 100);
        }
    }
    usleep(200000); /* let the program settle before its peak memory is read */
    kill(child, SIGTERM);
    int status;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    XCloseDisplay(display);
    if (shown < 0) {
        fprintf(stderr, "startup_probe: no window titled '%s' within 30 s\n", argv[1]);
        return 1;
    }
    printf("%.4f %ld\n", shown, usage.ru_maxrss);
    return 0;
}
