// Counts the instructions the processor spends per stereo frame, for
// callgrind: run it through bench/instructions.sh, which prints the figure.
// Only the processing loop is measured: 48 kHz, 512-sample blocks, default
// parameters, the first seed with every section of the engine on, after a
// second of warm-up.

#include "WarmProcessor.h"

#include <valgrind/callgrind.h>

#include <cstdio>

int main()
{
    const juce::ScopedJuceInitialiser_GUI framework;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int measuredBlocks = 200;

    WarmProcessor warm(testing_support::findSeed(testing_support::everySectionOn), sampleRate, blockSize);

    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < measuredBlocks; ++i)
        warm.processBlock();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;

    std::printf("frames %d\n", measuredBlocks * blockSize);
    return 0;
}
