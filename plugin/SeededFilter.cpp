/*
 * Keeps the state-variable filter's coefficients in step with its applied cutoff and resonance,
 * recomputing g, R2 and h only on preparation or when a value moves past the tolerance.
 */
#include "SeededFilter.h"

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793238;
constexpr float coefficientTolerance = 0.0001f;
constexpr float maximumCutoffRatio = 0.49f;

} // namespace

void SeededFilter::updateCoefficients() noexcept
{
    // Example: 1000 Hz at 44100 Hz gives tan(π × 1000 / 44100) ≈ 0.0714, the default g.
    g = static_cast<float>(std::tan(pi * static_cast<double>(appliedCutoff) / sampleRate));
    R2 = static_cast<float>(1.0 / static_cast<double>(appliedResonance));
    h = static_cast<float>(1.0 / (1.0 + static_cast<double>(R2 * g) + static_cast<double>(g * g)));
}

void SeededFilter::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    for (int channel = 0; channel < 2; ++channel) {
        s1[channel] = 0.0f;
        s2[channel] = 0.0f;
    }
    const float limit = maximumCutoffRatio * static_cast<float>(newSampleRate);
    if (appliedCutoff > limit)
        appliedCutoff = limit;
    updateCoefficients();
}

void SeededFilter::setCutoff(float cutoff, float sampleRateAsFloat) noexcept
{
    if (std::fabs(cutoff - appliedCutoff) > coefficientTolerance) {
        const float limit = maximumCutoffRatio * sampleRateAsFloat;
        // Cutoffs above 0.49 × the rate are held there, keeping the tangent finite.
        appliedCutoff = limit < cutoff ? limit : cutoff;
        updateCoefficients();
    }
}

void SeededFilter::setResonance(float resonance) noexcept
{
    if (std::fabs(resonance - appliedResonance) > coefficientTolerance) {
        appliedResonance = resonance;
        updateCoefficients();
    }
}
