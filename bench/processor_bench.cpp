#include "WarmProcessor.h"
#include "WarmReference.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <chrono>

namespace {

int32_t benchmarkSeed(int64_t allOn)
{
    return allOn == 0 ? 0 : testing_support::findSeed(testing_support::everySectionOn);
}

// Seconds per stereo frame (printed with an SI prefix: "650n" is 650 ns), and
// seconds of audio rendered per second of CPU: the realtime factor.
void reportFrames(benchmark::State& state, double sampleRate, int blockSize, int32_t seed)
{
    const auto frames = static_cast<double>(state.iterations()) * blockSize;
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / sampleRate, benchmark::Counter::kIsRate);
    state.SetLabel("seed " + std::to_string(seed));
}

} // namespace

// Renders stereo noise as a host drives it, through the processor
// (WarmProcessor) or, as the baseline, through the plain reference engine
// (WarmReference: nothing optimised) with the same
// parameters, input and warm-up. Arguments: sample rate, block size, and 0 for
// seed 0 or 1 for the first seed with every section of the engine on.
template <typename Warm> void BM_Render(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const double sampleRate = static_cast<double>(state.range(0));
    const int blockSize = static_cast<int>(state.range(1));
    const int32_t seed = benchmarkSeed(state.range(2));

    Warm warm(seed, sampleRate, blockSize);

    for (auto _ : state) {
        warm.processBlock();
        benchmark::DoNotOptimize(warm.buffer.getReadPointer(0));
    }
    reportFrames(state, sampleRate, blockSize, seed);
}

static void renderArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({ "rate", "block", "all_on" })
        ->ArgsProduct({ { 44100, 48000, 96000 }, { 512, 64 }, { 0, 1 } })
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
}

// The processor and the plain reference engine rendering the same blocks in
// turn within one run, so that both see the same machine state: seconds per
// frame of each and the processor's time as a share of the reference's
// ("ratio", 0.5 means twice as fast).
void BM_ProcessorAgainstReference(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const juce::ScopedJuceInitialiser_GUI framework;
    const double sampleRate = static_cast<double>(state.range(0));
    const int blockSize = static_cast<int>(state.range(1));
    const int32_t seed = benchmarkSeed(state.range(2));

    WarmProcessor processor(seed, sampleRate, blockSize);
    WarmReference reference(seed, sampleRate, blockSize);

    Clock::duration processorTime {};
    Clock::duration referenceTime {};
    for (auto _ : state) {
        const auto start = Clock::now();
        processor.processBlock();
        const auto middle = Clock::now();
        reference.processBlock();
        const auto end = Clock::now();
        benchmark::DoNotOptimize(processor.buffer.getReadPointer(0));
        benchmark::DoNotOptimize(reference.buffer.getReadPointer(0));
        processorTime += middle - start;
        referenceTime += end - middle;
    }

    const double frames = static_cast<double>(state.iterations()) * blockSize;
    const double processorSeconds = std::chrono::duration<double>(processorTime).count();
    const double referenceSeconds = std::chrono::duration<double>(referenceTime).count();
    state.counters["processor_per_frame"] = processorSeconds / frames;
    state.counters["reference_per_frame"] = referenceSeconds / frames;
    state.counters["ratio"] = processorSeconds / referenceSeconds;
    state.SetLabel("seed " + std::to_string(seed));
}

BENCHMARK_TEMPLATE(BM_Render, WarmProcessor)->Apply(renderArguments);
BENCHMARK_TEMPLATE(BM_Render, WarmReference)->Apply(renderArguments);
BENCHMARK(BM_ProcessorAgainstReference)
    ->ArgNames({ "rate", "block", "all_on" })
    ->ArgsProduct({ { 44100, 48000 }, { 512 }, { 0, 1 } })
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK_MAIN();
