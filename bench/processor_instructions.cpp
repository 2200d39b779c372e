// Counts the instructions the processor spends per stereo frame, for
// callgrind: run it through bench/instructions.sh, which prints the figure.
// Only the processing loop is measured: 48 kHz, 512-sample blocks, default
// parameters, the first seed with every section of the engine on, after a
// second of warm-up. With --reference the plain reference engine is measured
// the same way, as the baseline; with --seed-0 the processor at seed 0, the
// default settings.

#include "WarmProcessor.h"
#include "WarmReference.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <string_view>

namespace {

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int measuredBlocks = 200;

template <typename Warm> void measure(int32_t seed)
{
    Warm warm(seed, sampleRate, blockSize);

    // Only the rendering is collected, not the copy of each block's input.
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < measuredBlocks; ++i) {
        warm.loadInput();
        CALLGRIND_TOGGLE_COLLECT;
        warm.render();
        CALLGRIND_TOGGLE_COLLECT;
    }
    CALLGRIND_STOP_INSTRUMENTATION;
}

} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const std::string_view option = argc > 1 ? argv[1] : "";
    const int32_t allOn = testing_support::findSeed(testing_support::everySectionOn);
    if (option == "--reference")
        measure<WarmReference>(allOn);
    else if (option == "--seed-0")
        measure<WarmProcessor>(0);
    else
        measure<WarmProcessor>(allOn);

    std::printf("frames %d\n", measuredBlocks * blockSize);
    return 0;
}
