#include "SeededFilter.h"
#include "float_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>

using testing_support::bitsOf;

namespace {

constexpr double pi = 3.141592653589793238;

struct Gains {
    double lowpass, bandpass, highpass;
};

// The steady-state gains of the filter's three outputs for a sine (or, at
// 0 Hz, a constant) at `frequency`: one second settles the filter, the next
// is correlated with the input's own phase, over a whole number of cycles.
Gains measuredGains(SeededFilter& filter, double sampleRate, double frequency)
{
    const int settle = static_cast<int>(sampleRate);
    const int measured = static_cast<int>(sampleRate);
    std::complex<double> sums[3] {};
    std::complex<double> inputSum;
    for (int n = 0; n < settle + measured; ++n) {
        const double phase = 2.0 * pi * frequency * n / sampleRate;
        const double input = frequency == 0.0 ? 1.0 : std::sin(phase);
        const auto lanes = filter.process(ostrane::lanes_set(static_cast<float>(input), 0.0f, 0.0f, 0.0f), 1);
        if (n < settle)
            continue;
        const float out[3] = { ostrane::lanes_get<0>(lanes.lowpass), ostrane::lanes_get<0>(lanes.bandpass),
            ostrane::lanes_get<0>(lanes.highpass) };
        const std::complex<double> reference
            = frequency == 0.0 ? std::complex<double>(1.0) : std::polar(1.0, phase - pi / 2.0);
        for (int response = 0; response < 3; ++response)
            sums[response] += static_cast<double>(out[response]) * std::conj(reference);
        inputSum += input * std::conj(reference);
    }
    const double input = std::abs(inputSum);
    return { std::abs(sums[0]) / input, std::abs(sums[1]) / input, std::abs(sums[2]) / input };
}

// The analogue second-order responses with the cutoff at 1 rad/s and damping
// 1 / q, at the analogue frequency that the bilinear transform prewarped to
// the cutoff maps `frequency` to.
Gains textbookGains(double sampleRate, double cutoff, double q, double frequency)
{
    const double w = std::tan(pi * frequency / sampleRate) / std::tan(pi * cutoff / sampleRate);
    const double denominator = std::abs(std::complex<double>(1.0 - w * w, w / q));
    return { 1.0 / denominator, w / denominator, w * w / denominator };
}

} // namespace

// The coefficients are checked against what the filter does, not against a
// copy of their formula: low-pass, band-pass and high-pass gains at 0 Hz, at
// the cutoff (where all three are Q) and well above it, for several cutoffs
// and Q values.
TEST(SeededFilter, GainsAreTheTextbookSecondOrderResponses)
{
    const double sampleRate = 48000.0;
    for (double cutoff : { 200.0, 1000.0, 8000.0 }) {
        for (double q : { 0.5, 0.70710677, 2.0, 6.0 }) {
            const double above = std::min(8.0 * cutoff, 0.45 * sampleRate);
            for (double frequency : { 0.0, cutoff, above }) {
                SCOPED_TRACE(
                    ::testing::Message() << frequency << " Hz through a cutoff of " << cutoff << " Hz at Q " << q);
                SeededFilter filter;
                filter.prepare(sampleRate);
                filter.setCutoff(static_cast<float>(cutoff), static_cast<float>(sampleRate));
                filter.setResonance(static_cast<float>(q));

                const Gains measured = measuredGains(filter, sampleRate, frequency);
                const Gains expected = textbookGains(sampleRate, cutoff, q, frequency);
                const auto tolerance = [](double wanted) { return 1.0e-3 * wanted + 1.0e-4; };
                EXPECT_NEAR(measured.lowpass, expected.lowpass, tolerance(expected.lowpass));
                EXPECT_NEAR(measured.bandpass, expected.bandpass, tolerance(expected.bandpass));
                EXPECT_NEAR(measured.highpass, expected.highpass, tolerance(expected.highpass));
            }
        }
    }
}

// Both channels run in lanes of one step: each lane must give the bits of
// a filter that runs that channel alone, through loud noise, a resonant
// setting and the decay into silence, and a one-channel stretch must leave
// channel 1's state where it was.
TEST(SeededFilter, EachChannelGivesTheBitsOfAFilterRunningItAlone)
{
    SeededFilter pair, alone[2];
    for (SeededFilter* filter : { &pair, &alone[0], &alone[1] }) {
        filter->prepare(48000.0);
        filter->setCutoff(3000.0f, 48000.0f);
        filter->setResonance(8.0f);
    }
    uint32_t state = 11;
    for (int i = 0; i < 6000; ++i) {
        float input[2];
        for (float& x : input) {
            state = state * 1664525u + 1013904223u;
            x = i < 3000 ? static_cast<float>(static_cast<int32_t>(state)) * 4.6566e-9f : 0.0f;
        }
        const bool mono = i % 1000 >= 800;
        const float kept[2] = { pair.s1[1], pair.s2[1] };
        const auto both = pair.process(ostrane::lanes_set(input[0], input[1], 0.0f, 0.0f), mono ? 1 : 2);
        alignas(16) float responses[3][4];
        ostrane::lanes_store(responses[0], both.highpass);
        ostrane::lanes_store(responses[1], both.bandpass);
        ostrane::lanes_store(responses[2], both.lowpass);
        for (int channel = 0; channel < (mono ? 1 : 2); ++channel) {
            const auto single = alone[channel].process(ostrane::lanes_set(input[channel], 0.0f, 0.0f, 0.0f), 1);
            ASSERT_EQ(bitsOf(responses[0][channel]), bitsOf(ostrane::lanes_get<0>(single.highpass))) << i;
            ASSERT_EQ(bitsOf(responses[1][channel]), bitsOf(ostrane::lanes_get<0>(single.bandpass))) << i;
            ASSERT_EQ(bitsOf(responses[2][channel]), bitsOf(ostrane::lanes_get<0>(single.lowpass))) << i;
        }
        if (mono) {
            ASSERT_EQ(bitsOf(pair.s1[1]), bitsOf(kept[0])) << i;
            ASSERT_EQ(bitsOf(pair.s2[1]), bitsOf(kept[1])) << i;
        }
    }
}
