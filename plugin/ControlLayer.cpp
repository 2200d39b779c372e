#include "PluginProcessor.h"

#include <cmath>

namespace {

constexpr float twoPi = 6.2831855f;
constexpr float eighthCycle = 0.7853982f;

float clampUnit(float v) noexcept
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float tremoloGain(bool on, float modulatorValue, float intensitySquared) noexcept
{
    if (! on)
        return 1.0f;
    return juce::Decibels::decibelsToGain((0.5f + 0.5f * modulatorValue) * (-1.0f - 5.0f * intensitySquared));
}

} // namespace

void AudioPluginAudioProcessor::deriveFromConfiguration() noexcept
{
    const SeededConfiguration& c = configuration;
    for (int modulator = 0; modulator < 2; ++modulator) {
        const auto reads = [modulator](int32_t index) { return index == modulator; };
        sineModulatorUsed[modulator] = reads(c.xModulator) || reads(c.yModulator) || reads(c.lineModulator)
            || reads(c.cutoffModulator) || reads(c.tremoloModulator[0]) || reads(c.tremoloModulator[1])
            || reads(c.macroModulator[0]) || reads(c.macroModulator[1]) || reads(c.macroModulator[2]);
    }
    for (int j = 0; j < 19; ++j)
        sourceTableIndex[j] = c.sourceIndex[j] + (c.sourceInverted[j] ? 8 : 0);
}

void AudioPluginAudioProcessor::readControlSources(const BlockValues& block, ControlSources& s) const noexcept
{
    const SeededConfiguration& c = configuration;

    s.animate = animateParameter->get();
    s.intensity = intensityParameter->get();
    s.x = xParameter->get();
    s.y = yParameter->get();
    s.warp = delayTimeWarpParameter->get();
    s.wet = wetParameter->get();
    s.makeupDecibels = makeupGainDecibelsParameter->get();
    s.intensitySquared = s.intensity * s.intensity;
    s.intensityFourth = s.intensitySquared * s.intensitySquared;

    // The sines take their phase from the counter itself, the other shapes
    // from its position inside the period.
    const float a = s.animate;
    const uint32_t r = sampleCounter % block.modulatorPeriod;
    const float p = static_cast<float>(r) / block.modulatorPeriodFloat;
    const float phi = (static_cast<float>(sampleCounter) / block.modulatorPeriodFloat) * twoPi;
    // No control of this configuration reads an unused sine: it stays 0.
    s.modulatorValue[0] = sineModulatorUsed[0] ? a * std::sin(phi) : 0.0f;
    s.modulatorValue[1] = sineModulatorUsed[1] ? a * std::sin(phi + eighthCycle) : 0.0f;
    s.modulatorValue[2] = r < block.halfPeriod ? a : -a;
    s.modulatorValue[3] = a * (2.0f * p - 1.0f);
    s.modulatorValue[4] = a * (2.0f * (1.0f - p) - 1.0f);
    s.modulatorValue[5] = a * (2.0f * std::abs(2.0f * p - 1.0f) - 1.0f);

    // The modulator value already carries animate; the second factor makes the
    // pad's own movement grow with animate squared, gentle at low settings.
    s.xModulated = clampUnit(s.x + 0.25f * s.modulatorValue[c.xModulator] * c.xModulationOn * a);
    s.yModulated = clampUnit(s.y + 0.25f * s.modulatorValue[c.yModulator] * c.yModulationOn * a);

    // Only the first three macros drive any control.
    for (int k = 0; k < 3; ++k) {
        const float* coefficient = c.macroCoefficients + 4 * k;
        const float pre = coefficient[0] + coefficient[1] * s.xModulated + coefficient[2] * s.yModulated
            + std::max(coefficient[3], 0.5f) * s.modulatorValue[c.macroModulator[k]] * (1.0f + s.intensitySquared) * a;
        s.macroValue[k] = c.macroSineShaping ? clampUnit(0.5f + 0.5f * std::sin(twoPi * pre)) : clampUnit(pre);
    }

    // The eight source values, then the same eight inverted.
    float sourceTable[16] = {
        s.x,
        s.y,
        s.x * s.y,
        (s.x + s.y) * 0.5f,
        s.xModulated,
        s.yModulated,
        s.xModulated * s.yModulated,
        (s.xModulated + s.yModulated) * 0.5f,
    };
    for (int i = 0; i < 8; ++i)
        sourceTable[8 + i] = 1.0f - sourceTable[i];
    for (int j = 0; j < 19; ++j)
        s.sourceValue[j] = sourceTable[sourceTableIndex[j]];
}

void AudioPluginAudioProcessor::updateEngineAndPitchControls(
    const ControlSources& s, const BlockValues& block, SampleControls& controls) noexcept
{
    const SeededConfiguration& c = configuration;
    const float* V = s.sourceValue;
    const float I2 = s.intensitySquared;
    const float I4 = s.intensityFourth;
    const float M0 = s.macroValue[0];
    const float M2 = s.macroValue[2];

    // 0.14999998 is 0.9f - 0.75f in float: at full intensity the feedback ceiling
    // is exactly 0.9 and the diffusion ceiling 0.85 + 0.14999998 exactly 1.
    engine->tap_feedback
        = smoothControl(ControlSlot::tapFeedbackGain, V[0] * (0.75f + 0.14999998f * std::sqrt(I2)), block);
    engine->diffusion_mix = smoothControl(
        ControlSlot::diffusionMix, c.engineDiffusionOn * (0.5f + (0.85f + 0.14999998f * I2 - 0.5f) * V[1]), block);
    engine->householder = smoothControl(ControlSlot::householderAmount, c.householderOn * V[2], block);
    // The tap LFO's top rate follows the first macro squared; the second macro
    // does not reach it.
    engine->lfo_rate
        = smoothControl(ControlSlot::tapLfoRate, c.tapLfoOn * V[3] * (0.5f + (20.0f * M0 * M0 - 0.5f) * I4), block);
    engine->lfo_depth = smoothControl(
        ControlSlot::tapLfoDepth, c.tapLfoOn * (0.01f + (0.05f + 0.15f * I2 * M2 - 0.01f) * V[4]), block);

    controls.pitchLfoDepth = smoothControl(ControlSlot::pitchLfoDepth, c.pitchLfoOn * V[5] * I2 * 0.1f, block);
    controls.pitchLfoRate = smoothControl(ControlSlot::pitchLfoRate, c.pitchLfoOn * V[6] * (0.5f + 9.5f * I4), block);
    controls.pitchGain = smoothControl(ControlSlot::pitchGain,
        c.pitchOn * (1.0f - 0.5f * c.pitchFeedFromMix) * V[7] * (0.6f + 0.2f * I2 * s.warp), block);

    for (int channel = 0; channel < 2; ++channel)
        controls.tremoloGain[channel] = smoothControl(ControlSlot::tremoloGain0 + channel,
            tremoloGain(c.tremoloOn, s.modulatorValue[c.tremoloModulator[channel]], I2), block);
}

void AudioPluginAudioProcessor::updateFilterCoefficients(const ControlSources& s, const BlockValues& block) noexcept
{
    constexpr float highBounds[4] = { 20000.0f, 15000.0f, 1250.0f, 1000.0f };
    const SeededConfiguration& c = configuration;

    const float low = smoothControl(ControlSlot::cutoffLow, c.filterMode == 0 ? 20.0f : 200.0f, block);
    const float high = smoothControl(ControlSlot::cutoffHigh, highBounds[c.filterMode], block);
    // Animate scales the cutoff's modulation twice, as it does the pad's.
    const float modulation = c.cutoffModulationOn ? s.animate * s.modulatorValue[c.cutoffModulator] : 0.0f;
    const float position = smoothControl(
        ControlSlot::cutoffPosition, clampUnit(s.sourceValue[8] + s.intensitySquared * modulation), block);
    svFilter.setCutoff((high - low) * position + low, block.sampleRateFloat);

    const float resonance
        = smoothControl(ControlSlot::resonance, 5.0f + (5.0f + 5.0f * s.intensityFourth) * s.sourceValue[9], block);
    svFilter.setResonance(resonance);
}
