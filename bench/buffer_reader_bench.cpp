// Cost of one buffer_reader_process call at the speeds the lines use, on a
// main-line-sized ring at 48 kHz whose writer moves one slot per call.

#include "dsp/buffer_reader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

void BM_BufferReaderProcess(benchmark::State& state)
{
    const float speeds[] = { 0.5f, 1.0f, 2.0f, -1.0f };
    const float speed = speeds[state.range(0)];
    constexpr int32_t size = 240000; // five seconds
    constexpr int32_t window = 2400;

    std::vector<float> data(size);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (float& sample : data)
        sample = noise(random);

    ostrane::Buffer_Reader reader {};
    ostrane::buffer_reader_init(&reader, window);
    int32_t writer = size / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ostrane::buffer_reader_process(&reader, speed, data.data(), size, writer));
        writer = writer + 1 == size ? 0 : writer + 1;
    }
    state.SetLabel("speed " + std::to_string(speed));
}

} // namespace

BENCHMARK(BM_BufferReaderProcess)->DenseRange(0, 3);
