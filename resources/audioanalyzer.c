#include "resources/audioanalyzer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

int analyzerRun(void)
{
    const char *log = getenv("KVX_ANALYZER_LOG");
    const char *output = getenv("KVX_ANALYZER_OUTPUT");
    const char *linger = getenv("KVX_ANALYZER_LINGER");
    if (log && *log) {
        FILE *file = fopen(log, "a");
        if (file) {
            fputs("AUDIOANALYZER ran\n", file);
            fclose(file);
        }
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
    if (linger && *linger) {
#ifdef _WIN32
        Sleep((DWORD)atoi(linger) * 1000);
#else
        sleep((unsigned)atoi(linger));
#endif
    }
    return 0;
}
