/* The analyzer program the commit extracts and runs on QMB7 and QMB9 hosts. It needs no
 * arguments and ends by itself. When KVX_ANALYZER_LOG names a file, it notes its run there,
 * so an installation can be checked afterwards. */

#include <stdio.h>
#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
#endif

static int run(void)
{
    const char *log = getenv("KVX_ANALYZER_LOG");
    if (log && *log) {
        FILE *file = fopen(log, "a");
        if (file) {
            fputs("AUDIOANALYZER ran\n", file);
            fclose(file);
        }
    }
    return 0;
}

/* A Windows GUI program starts at WinMain with every toolchain; elsewhere at main. */
#ifdef _WIN32
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand)
{
    (void)instance;
    (void)previousInstance;
    (void)commandLine;
    (void)showCommand;
    return run();
}
#else
int main(void)
{
    return run();
}
#endif
