#include "resources/audioanalyzer.h"

#include <stdio.h>
#include <stdlib.h>

int analyzerRun(void)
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
