#include "resources/audioanalyzer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

int analyzerRun(void)
{
    const char *log = getenv("KVX_ANALYZER_LOG");
    const char *output = getenv("KVX_ANALYZER_OUTPUT");
    const char *linger = getenv("KVX_ANALYZER_LINGER");
    const char *child = getenv("KVX_ANALYZER_CHILD");
    const char *report = getenv("KVX_ANALYZER_REPORT");
    const char *stay = getenv("KVX_ANALYZER_STAY");
    if (log && *log) {
        FILE *file = fopen(log, "a");
        if (file) {
            fputs("AUDIOANALYZER ran\n", file);
            fclose(file);
        }
    }
    /* Where it runs, and whether the handle (Windows) or descriptor (Linux) the knob names was
       passed on to it. */
    if (report && *report && log && *log) {
        FILE *file = fopen(log, "a");
        char directory[4096] = "";
#ifdef _WIN32
        DWORD flags = 0;
        const int inherited = GetHandleInformation((HANDLE)(INT_PTR)strtoul(report, NULL, 10), &flags) != 0;
        GetCurrentDirectoryA(sizeof directory, directory);
#else
        const int inherited = fcntl(atoi(report), F_GETFD) != -1;
        if (!getcwd(directory, sizeof directory))
            directory[0] = 0;
#endif
        if (file) {
            fprintf(file, "directory %s\nhandle %s\n", directory, inherited ? "inherited" : "not inherited");
            fclose(file);
        }
    }
    /* Its copy made one that cannot be removed as a file: a folder put at its name in the folder
       it runs in (the copy itself renamed aside). */
    if (stay && *stay) {
#ifdef _WIN32
        MoveFileA("AUDIOANALYZER.exe", "moved.exe");
        CreateDirectoryA("AUDIOANALYZER.exe", NULL);
#else
        if (rename("AUDIOANALYZER.exe", "moved") == 0)
            mkdir("AUDIOANALYZER.exe", 0700);
#endif
    }
    if (output && *output) {
        static char block[65536];
        long left = atol(output);
        memset(block, 'a', sizeof block);
        for (; left > 0; left -= (long)sizeof block)
            if (fwrite(block, 1, left < (long)sizeof block ? (size_t)left : sizeof block, stdout) == 0)
                break;
        fflush(stdout);
    }
    /* A child that outlives the analyzer: a copy of it that names itself in the log, then lingers
       as long as the knob says, while the analyzer itself ends at once. */
    if (child && *child) {
        char seconds[16];
        snprintf(seconds, sizeof seconds, "%d", atoi(child));
#ifdef _WIN32
        wchar_t self[MAX_PATH];
        STARTUPINFOW startup;
        PROCESS_INFORMATION started;
        memset(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        SetEnvironmentVariableW(L"KVX_ANALYZER_CHILD", NULL);
        SetEnvironmentVariableA("KVX_ANALYZER_LINGER", seconds);
        if (GetModuleFileNameW(NULL, self, MAX_PATH)
            && CreateProcessW(self, NULL, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &started)) {
            FILE *file = log && *log ? fopen(log, "a") : NULL;
            if (file) {
                fprintf(file, "child %lu\n", (unsigned long)started.dwProcessId);
                fclose(file);
            }
            CloseHandle(started.hThread);
            CloseHandle(started.hProcess);
        }
#else
        if (fork() == 0) {
            FILE *file = log && *log ? fopen(log, "a") : NULL;
            if (file) {
                fprintf(file, "child %ld\n", (long)getpid());
                fclose(file);
            }
            sleep((unsigned)atoi(seconds));
            _exit(0);
        }
#endif
        return 0;
    }
    if (linger && *linger) {
#ifdef _WIN32
        Sleep((DWORD)atoi(linger) * 1000);
#else
        sleep((unsigned)atoi(linger));
#endif
    }
    return 0;
}
