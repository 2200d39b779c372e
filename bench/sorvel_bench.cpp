// Cost of one engine sample at 48 kHz with moving taps: the tap delays and
// LFO fields are rewritten every sample, as the processor does.

#include "ostrane/sorvel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr float sampleRate = 48000.0f;

void BM_SorvelEngineProcess(benchmark::State& state)
{
    std::vector<uint8_t> block(4u << 20, 0);
    ostrane::Memory memory { static_cast<uint32_t>(block.size()), 0, block.data() };
    ostrane::Sorvel_Engine* engine = ostrane::sorvel_engine_init(&memory, sampleRate, 0.2f);
    if (engine == nullptr) {
        state.SkipWithError("arena too small");
        return;
    }

    constexpr size_t noiseLength = 1 << 16;
    std::vector<float> noise(noiseLength);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (float& sample : noise)
        sample = uniform(random);

    size_t n = 0;
    for (auto _ : state) {
        const float drift = noise[(n * 7) & (noiseLength - 1)] * 0.001f;
        ostrane::sorvel_engine_set_tap_delays(engine, 7200.0f, 0.6f + drift, 8.0f);
        engine->tap_feedback = 0.8f;
        engine->diffusion_mix = 0.7f + drift;
        engine->householder = 0.5f;
        engine->lfo_rate = 3.0f + drift;
        engine->lfo_depth = 0.2f + drift;
        float io[2] = { noise[n & (noiseLength - 1)], noise[(n + 1) & (noiseLength - 1)] };
        ostrane::sorvel_engine_process(engine, io);
        benchmark::DoNotOptimize(io);
        ++n;
    }
    // One iteration is one sample frame: audio_s is seconds of audio rendered
    // per second, the realtime factor.
    state.counters["audio_s"] = benchmark::Counter(1.0 / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_SorvelEngineProcess);
