// Cost of one buffer_reader_process call at the speeds the lines use, on a
// main-line-sized ring at 48 kHz whose writer moves one slot per call, beside
// the plain reference reader the tests hold it to as the baseline.

#include "ostrane/buffer_reader.h"
#include "reference_reader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float speeds[] = { 0.5f, 1.0f, 2.0f, -1.0f };
constexpr int32_t size = 240000; // five seconds
constexpr int32_t window = 2400;

std::vector<float> noiseRing()
{
    std::vector<float> data(size);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (float& sample : data)
        sample = noise(random);
    return data;
}

// Reads with `read(speed, data, writer)` once per iteration while the writer
// moves on.
template <typename Read> void measureReads(benchmark::State& state, Read&& read)
{
    const float speed = speeds[state.range(0)];
    const std::vector<float> data = noiseRing();
    int32_t writer = size / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(speed, data.data(), writer));
        writer = writer + 1 == size ? 0 : writer + 1;
    }
    state.SetLabel("speed " + std::to_string(speed));
}

void BM_BufferReaderProcess(benchmark::State& state)
{
    ostrane::Buffer_Reader reader {};
    ostrane::buffer_reader_init(&reader, window);
    measureReads(state, [&](float speed, const float* data, int32_t writer) {
        return ostrane::buffer_reader_process(&reader, speed, data, size, writer);
    });
}

void BM_ReferenceReader(benchmark::State& state)
{
    reference::Reader reader;
    reader.window = window;
    measureReads(state, [&](float speed, const float* data, int32_t writer) {
        return reference::read(reader, speed, data, size, writer);
    });
}

} // namespace

BENCHMARK(BM_BufferReaderProcess)->DenseRange(0, 3);
BENCHMARK(BM_ReferenceReader)->DenseRange(0, 3);
