#include "resources/audioanalyzer.h"

int main(void)
{
    return analyzerRun();
}
