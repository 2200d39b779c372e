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
        const auto out = filter.process(0, static_cast<float>(input));
        if (n < settle)
            continue;
        const std::complex<double> reference
            = frequency == 0.0 ? std::complex<double>(1.0) : std::polar(1.0, phase - pi / 2.0);
        sums[0] += static_cast<double>(out.lowpass) * std::conj(reference);
        sums[1] += static_cast<double>(out.bandpass) * std::conj(reference);
        sums[2] += static_cast<double>(out.highpass) * std::conj(reference);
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

#if OSTRANE_SSE2
// The stereo step runs both channels in lanes; each lane must give the bits
// of the one-channel step, through loud noise, a resonant setting and the
// decay into silence.
TEST(SeededFilter, PairStepGivesEachChannelTheBitsOfItsOwnStep)
{
    SeededFilter pair, single;
    for (SeededFilter* filter : { &pair, &single }) {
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
        const auto lanes = pair.processPair(_mm_setr_ps(input[0], input[1], 0.0f, 0.0f));
        alignas(16) float highpass[4], bandpass[4], lowpass[4];
        _mm_store_ps(highpass, lanes.highpass);
        _mm_store_ps(bandpass, lanes.bandpass);
        _mm_store_ps(lowpass, lanes.lowpass);
        for (int channel = 0; channel < 2; ++channel) {
            const auto expected = single.process(channel, input[channel]);
            ASSERT_EQ(bitsOf(highpass[channel]), bitsOf(expected.highpass)) << i;
            ASSERT_EQ(bitsOf(bandpass[channel]), bitsOf(expected.bandpass)) << i;
            ASSERT_EQ(bitsOf(lowpass[channel]), bitsOf(expected.lowpass)) << i;
        }
    }
}
#endif
