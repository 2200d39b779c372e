#pragma once

// The plain reference of the diffusion engine, for the tests: five eight-line
// diffusion stages, then eight modulated tap lines fed back through a partial
// Householder reflection, written the plain way: vectors instead of an arena,
// each step computed directly with no shortcut, the Hadamard signs derived
// from bit parity, the taps read by reference_reader.h. Its constants (stage times,
// shuffle, gains) are written again rather than shared with the library, so
// that a constant changed there fails every comparison against this. The
// library's engine must match it bit for bit, which pins down every sum order.
//
// Test code only: the constructor allocates, process does not.

#include "reference_reader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace reference {

// A ring whose every slot is written once per trip round it.
struct Line {
    std::vector<float> data;
    int32_t write = 0; // slot written next
};

struct DiffusionEngine {
    float sampleRate;
    Line stages[5][8];
    Line taps[8];
    Reader readers[8];
    float tapOut[8] = {};      // the taps' latest reader outputs
    float tapGains[8] = {};    // 0.125 each
    int32_t tapDelays[8] = {}; // in samples, set by the caller before each sample
    uint32_t counter = 0;      // samples processed
    float hadamardSigns[8][8]; // row i, column c: +1 or -1 by the parity of the bits of i & c

    DiffusionEngine(float rate, float tapSeconds) : sampleRate(rate)
    {
        const float baseTimes[5] = { 0.025f, 0.05f, 0.1f, 0.2f, 0.4f };
        for (int j = 0; j < 5; ++j) {
            const float s = (rate * baseTimes[j]) * 0.125f;
            for (int i = 0; i < 8; ++i) {
                const float lo = static_cast<float>(i) * s + 1.0f;
                const float length = std::trunc(lo + ((lo + s) - lo) * 0.97631067f);
                stages[j][i].data.assign(static_cast<size_t>(length), 0.0f);
            }
        }
        for (int k = 0; k < 8; ++k) {
            taps[k].data.assign(static_cast<size_t>(std::trunc(tapSeconds * rate)), 0.0f);
            readers[k].window = static_cast<int32_t>(std::trunc(0.02f * rate));
            tapGains[k] = 0.125f;
        }
        // Worked out once, as a plain engine keeps its table, not on every
        // product: the benchmarks measure this engine as their baseline.
        for (int i = 0; i < 8; ++i)
            for (int c = 0; c < 8; ++c)
                hadamardSigns[i][c] = hadamard(i, c);
    }

    static float readThenWrite(Line& line, float value)
    {
        const int32_t size = static_cast<int32_t>(line.data.size());
        int32_t index = line.write - size; // each stage line delays by its whole size
        if (index < 0)
            index += size;
        const float y = line.data[static_cast<size_t>(index)];
        line.data[static_cast<size_t>(line.write)] = value;
        line.write = line.write + 1 == size ? 0 : line.write + 1;
        return y;
    }

    // Row i, column j of the 8 x 8 Hadamard matrix in Sylvester order: -1
    // where i & j has an odd number of one-bits.
    static float hadamard(int i, int j)
    {
        int ones = 0;
        for (int bits = i & j; bits != 0; bits >>= 1)
            ones += bits & 1;
        return ones % 2 == 0 ? 1.0f : -1.0f;
    }

    // Tap 0 carries the full delay, each further tap the previous one divided
    // by 1 + (ratio - 1) * warp, rounded to the nearest, ties to even.
    void setTapDelays(float delaySamples, float warp, float ratio)
    {
        const float d = 1.0f / ((ratio - 1.0f) * warp + 1.0f);
        float x = delaySamples;
        tapDelays[0] = static_cast<int32_t>(std::nearbyint(x));
        for (int k = 1; k < 8; ++k) {
            x = x * d;
            tapDelays[k] = static_cast<int32_t>(std::nearbyint(x));
        }
    }

    // One sample: io holds the input pair on entry (channel 1 is 0 in mono)
    // and the output pair on return.
    void process(float* io, float feedback, float diffusionMix, float householder, float lfoRate, float lfoDepth)
    {
        float input[8];
        float work[8];
        for (int i = 0; i < 8; ++i) {
            input[i] = i % 2 == 0 ? io[0] : io[1];
            work[i] = input[i];
        }

        for (int j = 0; j < 5; ++j) {
            float y[8];
            for (int i = 0; i < 8; ++i)
                y[i] = readThenWrite(stages[j][i], work[i]);
            const float shuffle[8] = { -y[1], y[0], y[2], y[4], y[7], y[5], -y[3], -y[6] };
            for (int i = 0; i < 8; ++i) {
                float sum = 0.0f;
                for (int c = 0; c < 8; ++c)
                    sum = sum + hadamardSigns[i][c] * shuffle[c];
                work[i] = 0.5f * sum;
            }
            // Pulled back toward the engine input, not the stage's own input.
            for (int i = 0; i < 8; ++i)
                work[i] = ((1.0f - diffusionMix * 0.25f) * work[i] - input[i]) * diffusionMix + input[i];
        }

        float total = 0.0f;
        for (int k = 0; k < 8; ++k)
            total = total + tapOut[k];
        for (int k = 0; k < 8; ++k)
            tapOut[k] -= (total * 0.25f) * householder;

        for (int k = 0; k < 8; ++k) {
            Line& line = taps[k];
            const int32_t size = static_cast<int32_t>(line.data.size());
            line.data[static_cast<size_t>(line.write)] = tapOut[k] * feedback + work[k];
            line.write = line.write + 1 == size ? 0 : line.write + 1;

            const float D = static_cast<float>(tapDelays[k]);
            const float depth = (lfoDepth * D) * 0.025f;
            const float phase = (static_cast<float>(counter) / sampleRate) * 6.2831855f;
            const float s = std::sin(((static_cast<float>(k) * -0.01f + 1.0f) * phase) * lfoRate);
            float target = (D - depth) + s * depth;
            if (target < 0.0f)
                target = 0.0f;
            if (target > static_cast<float>(size))
                target = static_cast<float>(size);
            const float speed = trackingSpeed(size, line.write, readers[k].readIndex, target);
            tapOut[k] = read(readers[k], speed, line.data.data(), size, line.write);
        }

        float gains = 0.0f;
        for (int k = 0; k < 8; ++k)
            gains = gains + tapGains[k];
        const float norm = std::sqrt(gains * 0.5f);
        float even = 0.0f;
        float odd = 0.0f;
        for (int k = 0; k < 8; k += 2) {
            even = even + tapOut[k] * tapGains[k];
            odd = odd + tapOut[k + 1] * tapGains[k + 1];
        }
        io[0] = even / norm;
        io[1] = odd / norm;
        counter = counter + 1;
    }
};

} // namespace reference
