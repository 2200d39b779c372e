// Cost of one buffer_reader_bank_process call (eight heads) steered by the
// tracking rule, as the main lines and the engine taps run it, beside eight
// single heads doing the same work as the baseline. Eight main-line-sized
// rings at 48 kHz, each writer moving one slot per call, the targets swinging
// slowly around a different delay per lane.

#include "ostrane/buffer_reader_bank.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int lanes = ostrane::buffer_reader_bank_lanes;
constexpr int32_t size = 240000; // five seconds
constexpr int32_t window = 2400;

// Eight rings of noise, with the writer of each and a target per lane.
struct Rings {
    std::vector<uint8_t> block;
    ostrane::Memory memory;
    ostrane::Delay_Line* lines[lanes] = {};
    int32_t writers[lanes] = {};
    float targets[lanes] = {};
    uint32_t call = 0;

    Rings() : block(lanes * (sizeof(ostrane::Delay_Line) + sizeof(float) * size + 8), 0)
    {
        memory = { static_cast<uint32_t>(block.size()), 0, block.data() };
        std::mt19937 random(1);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (ostrane::Delay_Line*& line : lines) {
            line = ostrane::delay_line_create(&memory, size);
            for (int32_t i = 0; i < size; ++i)
                line->data[i] = noise(random);
        }
    }

    // The writers move on and the targets drift, as a line in use would.
    void advance()
    {
        ++call;
        for (int k = 0; k < lanes; ++k) {
            writers[k] = writers[k] + 1 == size ? 0 : writers[k] + 1;
            const float swing = 40.0f * std::sin(0.0001f * static_cast<float>(call) * static_cast<float>(k + 1));
            targets[k] = 6000.0f * static_cast<float>(k + 1) + swing;
        }
    }
};

void BM_BufferReaderBankProcess(benchmark::State& state)
{
    Rings rings;
    ostrane::Buffer_Reader_Bank bank {};
    ostrane::buffer_reader_bank_init(&bank, rings.lines, window);
    float speeds[lanes];
    float out[lanes];
    for (auto _ : state) {
        ostrane::buffer_reader_bank_tracking_speeds(&bank, rings.writers, rings.targets, speeds);
        ostrane::buffer_reader_bank_process(&bank, speeds, rings.writers, out);
        benchmark::DoNotOptimize(out);
        rings.advance();
    }
    state.SetLabel("eight heads per iteration");
}

void BM_EightSingleHeads(benchmark::State& state)
{
    Rings rings;
    ostrane::Buffer_Reader readers[lanes];
    for (ostrane::Buffer_Reader& reader : readers)
        ostrane::buffer_reader_init(&reader, window);
    float out[lanes];
    for (auto _ : state) {
        for (int k = 0; k < lanes; ++k) {
            const float speed
                = ostrane::tracking_speed(size, rings.writers[k], readers[k].read_index, rings.targets[k]);
            out[k] = ostrane::buffer_reader_process(&readers[k], speed, rings.lines[k]->data, size, rings.writers[k]);
        }
        benchmark::DoNotOptimize(out);
        rings.advance();
    }
    state.SetLabel("eight heads per iteration");
}

} // namespace

BENCHMARK(BM_BufferReaderBankProcess);
BENCHMARK(BM_EightSingleHeads);
