#include "PluginProcessor.h"

#include "ostrane/lanes.h"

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
    for (int j = 0; j < SourceSlot::count; ++j)
        sourceTableIndex[j] = c.sourceIndex[j] + (c.sourceInverted[j] ? 8 : 0);
    loopLimiter.setPitchLoopClosed(c.pitchFeedFromMix == 1.0f);
    setConfigurationTargets();
}

void AudioPluginAudioProcessor::readControlSources(const BlockValues& block, ControlSources& s) const noexcept
{
    const SeededConfiguration& c = configuration;

    // The sine modulators first, while nothing else is held across their
    // calls. They take their phase from the counter itself, the other
    // shapes from its position inside the period. No control of this
    // configuration reads an unused sine: it stays 0.
    const float phi = (static_cast<float>(sampleCounter) / block.modulatorPeriodFloat) * twoPi;
    const float sine0 = sineModulatorUsed[0] ? std::sin(phi) : 0.0f;
    const float sine1 = sineModulatorUsed[1] ? std::sin(phi + eighthCycle) : 0.0f;

    s.animate = animateParameter->get();
    s.intensity = intensityParameter->get();
    s.x = xParameter->get();
    s.y = yParameter->get();
    s.warp = delayTimeWarpParameter->get();
    s.wet = wetParameter->get();
    s.makeupDecibels = makeupGainDecibelsParameter->get();
    s.intensitySquared = s.intensity * s.intensity;
    s.intensityFourth = s.intensitySquared * s.intensitySquared;

    const float a = s.animate;
    const uint32_t r = sampleCounter % block.modulatorPeriod;
    const float p = static_cast<float>(r) / block.modulatorPeriodFloat;
    s.modulatorValue[0] = sineModulatorUsed[0] ? a * sine0 : 0.0f;
    s.modulatorValue[1] = sineModulatorUsed[1] ? a * sine1 : 0.0f;
    s.modulatorValue[2] = r < block.halfPeriod ? a : -a;
    s.modulatorValue[3] = a * (2.0f * p - 1.0f);
    s.modulatorValue[4] = a * (2.0f * (1.0f - p) - 1.0f);
    s.modulatorValue[5] = a * (2.0f * std::abs(2.0f * p - 1.0f) - 1.0f);

    // The modulator value already carries animate; the second factor makes the
    // pad's own movement grow with animate squared, gentle at low settings.
    s.xModulated = clampUnit(s.x + 0.25f * s.modulatorValue[c.xModulator] * c.xModulationOn * a);
    s.yModulated = clampUnit(s.y + 0.25f * s.modulatorValue[c.yModulator] * c.yModulationOn * a);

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
    for (int j = 0; j < SourceSlot::count; ++j)
        s.sourceValue[j] = sourceTable[sourceTableIndex[j]];

    // Only the first three macros drive any control. They come last, so
    // that little else is held across their sines.
    for (int k = 0; k < 3; ++k) {
        const float* coefficient = c.macroCoefficients + 4 * k;
        const float pre = coefficient[0] + coefficient[1] * s.xModulated + coefficient[2] * s.yModulated
            + std::max(coefficient[3], 0.5f) * s.modulatorValue[c.macroModulator[k]] * (1.0f + s.intensitySquared) * a;
        s.macroValue[k] = c.macroSineShaping ? clampUnit(0.5f + 0.5f * std::sin(twoPi * pre)) : clampUnit(pre);
    }
}

// The targets that follow the configuration alone.
void AudioPluginAudioProcessor::setConfigurationTargets() noexcept
{
    constexpr float highBounds[4] = { 20000.0f, 15000.0f, 1250.0f, 1000.0f };
    const SeededConfiguration& c = configuration;
    float* target = controlTargets;

    target[ControlSlot::cutoffLow] = c.filterMode == 0 ? 20.0f : 200.0f;
    target[ControlSlot::cutoffHigh] = highBounds[c.filterMode];
    for (int k = 0; k < 8; ++k)
        target[ControlSlot::lineFeedback0 + 2 * k] = c.lineCrossRouting;
    target[ControlSlot::lineMix] = c.mainLinesOn ? 1.0f : 0.0f;
    target[ControlSlot::filterWet] = c.filterMode != 0 ? 1.0f : 0.0f;
    target[ControlSlot::lowpassWeight] = c.filterMode == 1 ? 1.0f : 0.0f;
    target[ControlSlot::bandpassWeight] = c.filterMode == 2 ? 1.0f : 0.0f;
    target[ControlSlot::highpassWeight] = c.filterMode == 3 ? 1.0f : 0.0f;
    target[ControlSlot::engineMix] = c.engineOn ? 1.0f : 0.0f;
    for (int channel = 0; channel < 2; ++channel) {
        target[ControlSlot::pitchSpeed0 + 2 * channel] = c.pitchBaseSpeed[channel];
        target[ControlSlot::pitchFeed0 + 2 * channel] = c.pitchFeedFromMix;
    }
}

// This sample's targets of every slot that moves with the parameters, the
// modulators or the main-line lengths (set before this runs).
void AudioPluginAudioProcessor::setSampleTargets(const ControlSources& s) noexcept
{
    const SeededConfiguration& c = configuration;
    const float* V = s.sourceValue;
    const float I2 = s.intensitySquared;
    const float I4 = s.intensityFourth;
    const float M0 = s.macroValue[0];
    const float M2 = s.macroValue[2];
    float* target = controlTargets;

    // 0.14999998 is 0.9f - 0.75f in float: at full intensity the feedback ceiling
    // is exactly 0.9 and the diffusion ceiling 0.85 + 0.14999998 exactly 1.
    target[ControlSlot::tapFeedbackGain] = V[0] * (0.75f + 0.14999998f * std::sqrt(I2));
    target[ControlSlot::diffusionMix] = c.engineDiffusionOn * (0.5f + (0.85f + 0.14999998f * I2 - 0.5f) * V[1]);
    target[ControlSlot::householderAmount] = c.householderOn * V[2];
    // The tap LFO's top rate follows the first macro squared; the second macro
    // does not reach it.
    target[ControlSlot::tapLfoRate] = c.tapLfoOn * V[3] * (0.5f + (20.0f * M0 * M0 - 0.5f) * I4);
    target[ControlSlot::tapLfoDepth] = c.tapLfoOn * (0.01f + (0.05f + 0.15f * I2 * M2 - 0.01f) * V[4]);
    target[ControlSlot::pitchLfoDepth] = c.pitchLfoOn * V[5] * I2 * 0.1f;
    target[ControlSlot::pitchLfoRate] = c.pitchLfoOn * V[6] * (0.5f + 9.5f * I4);
    target[ControlSlot::pitchGain]
        = c.pitchOn * (1.0f - 0.5f * c.pitchFeedFromMix) * V[7] * (0.6f + 0.2f * I2 * s.warp);
    // Channels whose tremolos follow one modulator share its gain: the power
    // is then taken once.
    const float tremolo0 = tremoloGain(c.tremoloOn, s.modulatorValue[c.tremoloModulator[0]], I2);
    target[ControlSlot::tremoloGain0] = tremolo0;
    target[ControlSlot::tremoloGain0 + 1] = c.tremoloModulator[1] == c.tremoloModulator[0]
        ? tremolo0
        : tremoloGain(c.tremoloOn, s.modulatorValue[c.tremoloModulator[1]], I2);

    // Animate scales the cutoff's modulation twice, as it does the pad's.
    const float modulation = c.cutoffModulationOn ? s.animate * s.modulatorValue[c.cutoffModulator] : 0.0f;
    target[ControlSlot::cutoffPosition] = clampUnit(V[8] + I2 * modulation);
    target[ControlSlot::resonance] = 5.0f + (5.0f + 5.0f * I4) * V[9];

    target[ControlSlot::lineWetLevel] = V[10];
    setLineModulationDepthTargets(I2);

    // The makeup gain only changes with its parameter.
    if (s.makeupDecibels != lastMakeupDecibels) {
        lastMakeupDecibels = s.makeupDecibels;
        lastMakeupGain = juce::Decibels::decibelsToGain(s.makeupDecibels);
    }
    target[ControlSlot::makeupGain] = lastMakeupGain;
    target[ControlSlot::wetAmount] = s.wet;
}

// Each main line's modulation depth: 0.025 of its length, by intensity
// squared. The depths sit in the even slots from lineModDepth0 on, between
// the lines' feedback slots: four lines at once, stored back interleaved
// with the feedback slots' own values.
void AudioPluginAudioProcessor::setLineModulationDepthTargets(float intensitySquared) noexcept
{
    using namespace ostrane;
    for (int base = 0; base < 8; base += lane_count) {
        const Float_Lanes length = lanes_to_floats(lanes_load(mainLineLengths + base));
        const Float_Lanes depth = (length * lanes_splat(0.025f)) * lanes_splat(intensitySquared);
        // feedback k, depth k, feedback k + 1, depth k + 1, ...
        float* slots = controlTargets + ControlSlot::lineFeedback0 + 2 * base;
        const Float_Lanes feedback = lanes_even(lanes_load(slots), lanes_load(slots + 4));
        lanes_store(slots, lanes_interleave_low(feedback, depth));
        lanes_store(slots + 4, lanes_interleave_high(feedback, depth));
    }
}

// One smoothControl step of every slot evaluated this sample, into
// controlOutputs, four slots at once: each lane with the single step's
// operations, branch-free. Slots 41 and 42 belong to channel 1's pitch line
// and keep their state in one-channel blocks.
void AudioPluginAudioProcessor::smoothControls(const BlockValues& block) noexcept
{
    using namespace ostrane;
    const int evaluated = block.channels == 2 ? ControlSlot::count : ControlSlot::pitchSpeed0 + 2;
    const Float_Lanes span = lanes_splat(block.smoothingSpan);
    const Float_Lanes sign = lanes_splat(-0.0f);
    const Float_Lanes band = lanes_splat(0.001f);
    // Slots slot .. slot + 3; the states of the `idle` lanes stay as they are.
    const auto stepGroup = [&](int slot, Float_Lanes idle) {
        const Float_Lanes target = lanes_load(controlTargets + slot);
        const Float_Lanes state = lanes_load(smoothedControls + slot);
        const Float_Lanes distance = lanes_magnitude(target - state);
        const Float_Lanes snapped = lanes_greater(band * lanes_magnitude(target), distance);
        // state - step is state + (-step), bit for bit: the step's sign is
        // flipped where the state lies at or above its target.
        const Float_Lanes step = distance / span;
        const Float_Lanes falling = lanes_and_not(lanes_less(state, target), sign);
        const Float_Lanes moved = state + (step ^ falling);
        lanes_store(smoothedControls + slot, lanes_select(snapped | idle, state, moved));
        lanes_store(controlOutputs + slot, lanes_select(snapped, target, moved));
    };
    // Every slot below the last group is evaluated in every block; in the
    // last group, slots from `evaluated` on are idle.
    constexpr int lastGroup = ControlSlot::count / lane_count * lane_count;
    static_assert(lastGroup < ControlSlot::pitchSpeed0 + 2, "the last group holds every slot a block may skip");
    for (int slot = 0; slot < lastGroup; slot += lane_count)
        stepGroup(slot, lanes_splat(0.0f));
    const Int_Lanes lane = lanes_splat(lastGroup) + lanes_set(0, 1, 2, 3);
    stepGroup(lastGroup, lanes_as_floats(lanes_greater(lane, lanes_splat(evaluated - 1))));
}

// The engine's control fields and the filter's coefficients from this
// sample's control outputs; the taps' feedback as the loops' limiter holds it.
void AudioPluginAudioProcessor::applyEngineAndFilterControls(const BlockValues& block) noexcept
{
    const float* control = controlOutputs;
    float tapFeedback = control[ControlSlot::tapFeedbackGain];
    if (loopLimiter.holdsTapLoops())
        tapFeedback = tapFeedback * loopLimiter.tapFeedbackFactor();
    engine->tap_feedback = tapFeedback;
    engine->diffusion_mix = control[ControlSlot::diffusionMix];
    engine->householder = control[ControlSlot::householderAmount];
    engine->lfo_rate = control[ControlSlot::tapLfoRate];
    engine->lfo_depth = control[ControlSlot::tapLfoDepth];

    const float low = control[ControlSlot::cutoffLow];
    const float high = control[ControlSlot::cutoffHigh];
    svFilter.setCutoff((high - low) * control[ControlSlot::cutoffPosition] + low, block.sampleRateFloat);
    svFilter.setResonance(control[ControlSlot::resonance]);
}
