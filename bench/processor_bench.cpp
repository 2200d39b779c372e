#include "WarmProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// The whole processor rendering stereo noise, as a host drives it.
// Arguments: sample rate, block size, and 0 for seed 0 or 1 for the first seed
// with every section of the engine on.
static void BM_ProcessorRender(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const double sampleRate = static_cast<double>(state.range(0));
    const int blockSize = static_cast<int>(state.range(1));
    const int32_t seed = state.range(2) == 0 ? 0 : testing_support::findSeed(testing_support::everySectionOn);

    WarmProcessor warm(seed, sampleRate, blockSize);

    for (auto _ : state) {
        warm.processBlock();
        benchmark::DoNotOptimize(warm.buffer.getReadPointer(0));
    }

    const auto frames = static_cast<double>(state.iterations()) * blockSize;
    // Seconds per stereo frame (printed with an SI prefix: "650n" is 650 ns),
    // and seconds of audio rendered per second of CPU: the realtime factor.
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / sampleRate, benchmark::Counter::kIsRate);
    state.SetLabel("seed " + std::to_string(seed));
}

BENCHMARK(BM_ProcessorRender)
    ->ArgNames({ "rate", "block", "all_on" })
    ->ArgsProduct({ { 44100, 48000, 96000 }, { 512, 64 }, { 0, 1 } })
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK_MAIN();
