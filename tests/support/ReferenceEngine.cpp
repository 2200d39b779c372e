/*
 * A per-sample restatement of the processor's engine, kept for comparison against it.
 * ReferenceEngine owns one ReferenceEngineState. prepare sizes the state's lines, filters, ramp
 * and limiter for a rate. processBlock draws the seed's configuration when the seed changes,
 * derives the block's delay time and modulator period, and calls processSample for each sample.
 * processSample runs the stages in a fixed order and hands per-sample results along in a fresh
 * SampleValues, while lines, filters, smoothed controls, the loop level and the sample counter
 * persist in the state. Each processed block ends by copying the smoothed controls out as the
 * level snapshot.
 */
#include "ReferenceEngine.h"

#include "ReferenceConfiguration.h"
#include "reference_diffusion_engine.h"
#include "reference_reader.h"

#include "ostrane/tempo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// Slots of the smoothed controls, numbered here again rather than shared with
// the processor, so that a slot moved there shows as a level snapshot that
// differs. The cutoff position sits in slot 10, the lower cutoff bound in 12.
enum Slot : int {
    tapFeedbackGainSlot = 0,
    diffusionMixSlot = 1,
    householderAmountSlot = 2,
    tapLfoRateSlot = 3,
    tapLfoDepthSlot = 4,
    pitchLfoDepthSlot = 5,
    pitchLfoRateSlot = 6,
    pitchGainSlot = 7,
    tremoloGainSlot = 8, // + channel
    cutoffPositionSlot = 10,
    cutoffHighSlot = 11,
    cutoffLowSlot = 12,
    resonanceSlot = 13,
    lineWetLevelSlot = 14,
    // Feedback and modulation depth interleave: line k uses slots 15 + 2k and 16 + 2k. The eight
    // lines therefore fill slots 15 to 30, just below lineMixSlot.
    lineFeedbackSlot = 15, // + 2 x line
    lineModDepthSlot = 16, // + 2 x line
    lineMixSlot = 31,
    filterWetSlot = 32,
    lowpassWeightSlot = 33,
    bandpassWeightSlot = 34,
    highpassWeightSlot = 35,
    engineMixSlot = 36,
    makeupGainSlot = 37,
    wetAmountSlot = 38,
    // Speed and feed interleave the same way: channel 0 uses slots 39 and 40, and channel 1 uses
    // 41 and 42. Slot 42 is the highest one written, so slots 43 to 47 publish as 0.
    pitchSpeedSlot = 39, // + 2 x channel
    pitchFeedSlot = 40,  // + 2 x channel
};

// Restated from the processor on purpose, like the slots: a changed entry
// there fails the comparison.
constexpr int numLevels = 48;
// Sources 0 to 7 feed the engine and pitch controls, 8 the cutoff position, 9 the resonance, 10
// the line wet level, and 11 to 18 the line modulation.
constexpr int numSourcesRead = 19;       // of the 24 the configuration draws
constexpr int lineModulationSource = 11; // + main line
constexpr int numMainLines = 8;
// Line k takes its feedback from straightRoute[k] and, as cross routing rises, from crossRoute[k].
// Both tables are permutations of 0 to 7.
constexpr int straightRoute[numMainLines] = { 0, 1, 6, 3, 4, 7, 2, 5 };
constexpr int crossRoute[numMainLines] = { 1, 0, 5, 2, 7, 4, 3, 6 };
// Upper cutoff bound, indexed by filterMode 0 to 3.
constexpr float cutoffHighTable[4] = { 20000.0f, 15000.0f, 1250.0f, 1000.0f };
// The loops' limiter: the mix's peak level, falling 1.5 dB per second, above
// whose first key the pitch-line outputs of a seed that feeds its lines from
// the mix return scaled by (key / level)^3, above whose second key the
// taps' feedback is scaled by (key / level)^3, each as the level stood after
// the previous sample; and above whose third key, as the level stands after
// this sample's mix, the makeup gain is scaled by key / level.
constexpr float pitchLoopKey = 2.0f;
constexpr float tapLoopKey = 2.8f;
constexpr float outputKey = 7.5f;
constexpr double loopLevelFallDecibelsPerSecond = 1.5;

// The reference's own ring for the main and pitch lines.
struct Line {
    std::vector<float> data;
    int32_t size = 0;
    int32_t writeIndex = 0; // slot written next
    int32_t length = 0;     // main lines: current glide length in samples
};

// A fresh line holds zeros, writes next at slot 0, and has its glide length at the full size until
// the first sample sets the real length.
void lineCreate(Line& line, int32_t size)
{
    line.data.assign(static_cast<size_t>(size), 0.0f);
    line.size = size;
    line.writeIndex = 0;
    line.length = size;
}

// After each write, writeIndex names the slot that will be overwritten next, which is the oldest
// sample once the ring has filled.
void lineWrite(Line& line, float sample)
{
    line.data[static_cast<size_t>(line.writeIndex)] = sample;
    line.writeIndex = line.writeIndex + 1;
    if (line.writeIndex == line.size)
        line.writeIndex = 0;
}

// The seeded state-variable filter: the framework TPT filter's fields and
// coefficient rule, with all three responses from one state update.
struct SeededFilter {
    double sampleRate = 44100.0;
    float appliedCutoff = 1000.0f;
    float appliedResonance = static_cast<float>(1.0 / std::sqrt(2.0));
    float g = 0.0f;
    float h = 0.0f;
    // R2 is the reciprocal of the applied resonance.
    float R2 = 0.0f;
    // Per-channel integrator states, touched only for the channels being processed.
    float s1[2] = {};
    float s2[2] = {};
};

// g is the prewarped tan(pi fc / fs), and h normalises the state update. Example at the defaults
// of 1000 Hz and 44100 Hz: g is about 0.0714, R2 about 1.414, and h = 1 / (1 + 0.101 + 0.0051),
// about 0.904.
void applyCoefficientRule(SeededFilter& filter)
{
    filter.g = static_cast<float>(std::tan(juce::MathConstants<double>::pi * filter.appliedCutoff / filter.sampleRate));
    filter.R2 = static_cast<float>(1.0 / filter.appliedResonance);
    // The two products in float, the sum and the quotient in double.
    filter.h = static_cast<float>(1.0 / (1.0 + filter.R2 * filter.g + filter.g * filter.g));
}

// A NaN value passes through unchanged, because both comparisons are false.
float limit(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

float clamp01(float value)
{
    return limit(value, 0.0f, 1.0f);
}

float decibelsToGain(float decibels)
{
    return juce::Decibels::decibelsToGain(decibels);
}

// Values of one block.
struct BlockValues {
    int numChannels = 0;          // processed channels, 1 or 2
    double bpm = 120.0;           // host tempo
    float delaySamples = 1.0f;    // delay time in samples
    uint32_t modulatorPeriod = 0; // modulator period in samples
};

// Values of one sample, recomputed every sample.
struct SampleValues {
    float animate = 0, intensity = 0, x = 0, y = 0, warp = 0, wet = 0, makeupGainDecibels = 0;
    float intensitySquared = 0, intensityFourth = 0;
    float modulatorValue[6] = {};
    float xModulated = 0, yModulated = 0;
    float macroValue[3] = {};
    float sourceVector[8] = {};
    float sourceValue[numSourcesRead] = {};
    float tapFeedback = 0, diffusionMix = 0, householder = 0, tapLfoRate = 0, tapLfoDepth = 0;
    float pitchLfoDepth = 0, pitchLfoRate = 0, pitchGain = 0;
    float tremoloGain[2] = {};
    float lineWetLevel = 0, lineMix = 0;
    float filterWet = 0, lowpassWeight = 0, bandpassWeight = 0, highpassWeight = 0;
    float engineMix = 0, makeupGain = 0, wetAmount = 0;
    float g = 0;         // bypass crossfade gain
    float input[2] = {}; // the buffer's samples, read before the output write
    float channelIn[2] = {};
    float lineWet[2] = {};
    float filterOut[2] = {};
    float engineOut[2] = {};
    float mixOut[2] = {};
};

} // namespace

struct ReferenceEngineState {
    double sampleRate = 0.0;

    std::optional<reference::DiffusionEngine> engine; // built anew by every preparation

    Line mainLines[numMainLines];
    reference::Reader mainReaders[numMainLines];
    float lineOut[numMainLines] = {};

    Line pitchLines[2];
    reference::Reader pitchReaders[2];
    float pitchOutputs[2] = {};
    // Peak level of the mix, decaying by loopLevelFall each sample; it drives the three loop
    // limiters.
    float loopLevel = 0.0f;
    // Per-sample decay factor; it stays 1, meaning no decay, until the first preparation.
    float loopLevelFall = 1.0f;
    juce::dsp::IIR::Filter<float> dcBlockers[2];
    // One filter per designed Chebyshev section, for each channel.
    std::vector<juce::dsp::IIR::Filter<float>> antiAliasFilters[2];

    SeededFilter svFilter;
    juce::LinearSmoothedValue<float> bypassGain;

    // The values each smoothControl slot glides from. Slots that are never written stay 0.
    float smoothedControls[numLevels] = {};
    float publishedLevels[numLevels] = {};
    // Normalised 0..1 position of the delay parameter as it would be shown.
    float delayDisplayValue = 0.0f;

    // On the first sample after a preparation, the main lines jump to their target lengths;
    // afterwards they glide.
    bool firstSample = true;
    // Drives the modulator phase and the pitch LFOs. It is unsigned, so it wraps to 0 after 2^32
    // samples.
    uint32_t sampleCounter = 0;
    // 0 means no configuration has been drawn yet, since a real seed index is at least 1.
    int32_t currentSeedIndex = 0;
    ReferenceConfiguration configuration;
};

namespace {

using State = ReferenceEngineState;

float srf(const State& s)
{
    return static_cast<float>(s.sampleRate);
}

// --- the smoother shared by all 43 controls --------------------------------

float smoothControl(State& s, int slot, float target)
{
    // Each step is the remaining distance divided by a tenth of a second's samples, recomputed
    // every sample, so the slot approaches its target exponentially. Example at 48 kHz, from 0
    // toward 1: the first step is 1/4800, which is about 0.000208.
    float& z = s.smoothedControls[slot];
    const float d = std::fabs(target - z);
    // Within 0.1% of the target's magnitude, the target itself is returned and the slot keeps its
    // old value. A target of 0 never meets this test, because 0 > d is false, so such a slot keeps
    // stepping toward 0.
    if (0.001f * std::fabs(target) > d)
        return target;
    const float step = d / (0.1f * srf(s));
    z = z < target ? z + step : z - step;
    return z;
}

// --- preparation -----------------------------------------------------------

void prepareState(State& s, double sr)
{
    s.sampleRate = sr;
    s.sampleCounter = 0;
    s.firstSample = true;

    // Rebuilding the engine for the new rate drops any state left from an earlier preparation.
    s.engine.emplace(static_cast<float>(sr), 0.2f);

    // Five seconds of ring per main line, which is 240000 samples at 48 kHz. The readers' window
    // is 0.05 s taken as a float, which is 2400 samples at 48 kHz.
    const int mainLength = juce::roundToIntAccurate(5.0 * sr);
    const int mainWindow = juce::roundToInt(static_cast<double>(0.05f) * sr);
    for (int k = 0; k < numMainLines; ++k) {
        lineCreate(s.mainLines[k], mainLength);
        s.mainReaders[k] = reference::Reader { mainWindow }; // at the start of its line
    }

    // The pitch lines hold 1 s and 1.34 s, which is 48000 and 64320 samples at 48 kHz, and both
    // readers use a 0.4 s window.
    const int pitchWindow = juce::roundToInt(0.4 * sr);
    lineCreate(s.pitchLines[0], juce::roundToInt(sr));
    lineCreate(s.pitchLines[1], juce::roundToInt(1.34 * sr));
    for (auto& reader : s.pitchReaders)
        reader = reference::Reader { pitchWindow };

    // A cutoff applied at an earlier, higher rate is limited to the new rate.
    s.svFilter.sampleRate = sr;
    for (int ch = 0; ch < 2; ++ch) {
        s.svFilter.s1[ch] = 0.0f;
        s.svFilter.s2[ch] = 0.0f;
    }
    // Example: a 45000 Hz cutoff stored at 96 kHz and then prepared at 44100 Hz is cut to 0.49 ×
    // 44100 = 21609 Hz.
    s.svFilter.appliedCutoff = std::min(0.49f * srf(s), s.svFilter.appliedCutoff);
    applyCoefficientRule(s.svFilter);

    // Anti-alias low-pass at a quarter of the rate, with a normalised transition width of 0.05,
    // -0.01 dB passband ripple and -80 dB stopband.
    const auto sections = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderChebyshev2Method(
        0.25f * srf(s), sr, 0.05f, -0.01f, -80.0f);
    for (int ch = 0; ch < 2; ++ch) {
        // First-order coefficients (1, -1, 1, a1): a zero at DC and a pole at 1 - 188.49556 / fs,
        // which is about 0.99607 at 48 kHz.
        const float a1 = -(1.0f - 188.49556f / srf(s));
        s.dcBlockers[ch]
            = juce::dsp::IIR::Filter<float>(new juce::dsp::IIR::Coefficients<float>(1.0f, -1.0f, 1.0f, a1));
        s.dcBlockers[ch].reset();
        // Clearing first keeps a second preparation from stacking extra sections onto the chain.
        s.antiAliasFilters[ch].clear();
        s.antiAliasFilters[ch].reserve(static_cast<size_t>(sections.size()));
        for (auto* section : sections) {
            s.antiAliasFilters[ch].emplace_back(section);
            s.antiAliasFilters[ch].back().reset();
        }
    }

    s.bypassGain.reset(sr, static_cast<double>(0.05f));

    s.loopLevel = 0.0f;
    // 10^(-1.5 / (20 fs)) per sample, so after fs samples the level has fallen by exactly 1.5 dB.
    // At 48 kHz the factor is about 0.9999964.
    s.loopLevelFall = static_cast<float>(std::pow(10.0, -loopLevelFallDecibelsPerSecond / (20.0 * sr)));
}

// --- per-block steps -------------------------------------------------------

void drawConfigurationIfSeedChanged(State& s, const EngineParameters& p)
{
    // The seed is offset so that the lowest seed, -8388608, maps to index 1, and seed 0 maps to
    // 8388609.
    const int32_t seedIndex = juce::roundToInt(p.seed) - (-8388608) + 1;
    // The configuration is redrawn only when the seed index changes. The first block always draws,
    // because the index starts at 0.
    if (seedIndex == s.currentSeedIndex)
        return;
    s.currentSeedIndex = seedIndex;
    s.configuration = drawReferenceConfiguration(seedIndex);
}

void computeDelayTime(State& s, const EngineParameters& p, BlockValues& block)
{
    const float sampleRate = srf(s);
    const float maxDelay = 5.0f * sampleRate;

    if (p.delayIsSynced >= 0.5f) {
        const int index = juce::roundToInt(p.delayNoteDuration);
        const float bpm = static_cast<float>(block.bpm);
        // Samples per beat; for example, 120 BPM at 48 kHz gives 24000.
        const float beat = sampleRate / (bpm / 60.0f);
        block.delaySamples = limit(
            ostrane::tempo::to_sample_count(ostrane::tempo::Timebase::note, static_cast<float>(index), bpm, sampleRate),
            1.0f, maxDelay);

        const float* multiplier = ostrane::tempo::get_note_duration_multipliers();
        int low = 0;
        int high = 30;
        // low ends as the last index whose duration is under one sample, and high as the last
        // index that fits within five seconds. Both keep their starting values, 0 and 30, when no
        // index qualifies.
        for (int i = 0; i <= 30; ++i) {
            const float duration = multiplier[i] * beat;
            if (duration < 1.0f)
                low = i;
            if (duration <= maxDelay)
                high = i;
        }
        const float shown = limit(static_cast<float>(index), static_cast<float>(low), static_cast<float>(high));
        // The choice parameter's range converts an index v to v / 30, limited to 0..1.
        s.delayDisplayValue = clamp01(shown / 30.0f);
    } else {
        const float seconds = p.delaySeconds;
        block.delaySamples
            = limit(ostrane::tempo::to_sample_count(ostrane::tempo::Timebase::seconds, seconds, 0.0f, sampleRate), 1.0f,
                maxDelay);
        // The seconds are limited to what the clamped sample count can show, from one sample up to
        // five seconds, and then mapped through the parameter's skewed range, which is centred at
        // 0.25 s.
        const float shown = limit(seconds, 1.0f / sampleRate, maxDelay / sampleRate);
        juce::NormalisableRange<float> range(0.01f, 2.0f, 0.0001f);
        range.setSkewForCentre(0.25f);
        s.delayDisplayValue = range.convertTo0to1(shown);
    }
}

void computeModulatorPeriod(const State& s, BlockValues& block)
{
    // Truncated toward zero. Example: a multiple of 8 at 24000 samples gives 192000 samples, which
    // is 4 s at 48 kHz.
    block.modulatorPeriod = static_cast<uint32_t>(s.configuration.modulatorPeriodMultiple * block.delaySamples);
}

void publishLevelSnapshot(State& s)
{
    // All 48 slots are copied, including the ones that are never written.
    std::copy(s.smoothedControls, s.smoothedControls + numLevels, s.publishedLevels);
}

// --- stage 1: parameters, modulators, X/Y, macros, sources ----------------

void runControlSources(const State& s, const EngineParameters& p, const BlockValues& block, SampleValues& v)
{
    const ReferenceConfiguration& c = s.configuration;
    v.animate = p.animate;
    v.intensity = p.intensity;
    v.x = p.x;
    v.y = p.y;
    v.warp = p.delayTimeWarp;
    v.wet = p.wet;
    v.makeupGainDecibels = p.makeupGainDecibels;
    v.intensitySquared = v.intensity * v.intensity;
    v.intensityFourth = v.intensitySquared * v.intensitySquared;

    const float a = v.animate;
    const uint32_t n = s.sampleCounter;
    const uint32_t P = block.modulatorPeriod;
    const float Pf = static_cast<float>(P);
    const uint32_t half = P / 2;
    // The square, ramp and triangle take their phase from the counter modulo P. The two sines
    // divide the whole counter by P, which repeats with the same period. Example: P = 192000 and n
    // = 48000 give a phase of 0.25, so the values are a, 0.707a, a, -0.5a, 0.5a and 0.
    const uint32_t r = n % P;
    const float phase = static_cast<float>(r) / Pf;
    const float phi = (static_cast<float>(n) / Pf) * 6.2831855f;
    v.modulatorValue[0] = a * std::sin(phi);
    v.modulatorValue[1] = a * std::sin(phi + 0.7853982f);
    v.modulatorValue[2] = r < half ? a : -a;
    v.modulatorValue[3] = a * (2.0f * phase - 1.0f);
    v.modulatorValue[4] = a * (2.0f * (1.0f - phase) - 1.0f);
    v.modulatorValue[5] = a * (2.0f * std::fabs(2.0f * phase - 1.0f) - 1.0f);

    // Animate enters twice, once inside the modulator value and once here, so the swing is at most
    // 0.25 a². With animate at 0.7, X moves by up to ±0.1225 before the clamp.
    v.xModulated = clamp01(v.x + ((0.25f * v.modulatorValue[c.xModulator]) * c.xModulationOn) * a);
    v.yModulated = clamp01(v.y + ((0.25f * v.modulatorValue[c.yModulator]) * c.yModulationOn) * a);

    // Only macros 0 to 2 are built, from coefficients 0 to 11 and modulators 0 to 2. A macro's
    // fourth coefficient scales its modulation but counts as no less than 0.5.
    for (int k = 0; k < 3; ++k) {
        const float* coefficient = c.macroCoefficients + 4 * k;
        const float modulation
            = ((std::max(coefficient[3], 0.5f) * v.modulatorValue[c.macroModulator[k]]) * (1.0f + v.intensitySquared))
            * a;
        const float pre
            = ((coefficient[0] + coefficient[1] * v.xModulated) + coefficient[2] * v.yModulated) + modulation;
        // The sine shaper maps pre to 0.5 + 0.5 sin(2 pi pre), so a pre of 0.25 gives 1 and a pre
        // of 0.75 gives 0.
        v.macroValue[k] = c.macroSineShaping ? clamp01(0.5f + 0.5f * std::sin(6.2831855f * pre)) : clamp01(pre);
    }

    // The raw X and Y, their product and their mean, followed by the same four built from the
    // modulated pair.
    v.sourceVector[0] = v.x;
    v.sourceVector[1] = v.y;
    v.sourceVector[2] = v.x * v.y;
    v.sourceVector[3] = (v.x + v.y) * 0.5f;
    v.sourceVector[4] = v.xModulated;
    v.sourceVector[5] = v.yModulated;
    v.sourceVector[6] = v.xModulated * v.yModulated;
    v.sourceVector[7] = (v.xModulated + v.yModulated) * 0.5f;
    for (int j = 0; j < numSourcesRead; ++j) {
        const float value = v.sourceVector[c.sourceIndex[j]];
        v.sourceValue[j] = c.sourceInverted[j] ? 1.0f - value : value;
    }
}

// --- stage 2: tap delays ---------------------------------------------------

void updateTapDelays(State& s, const BlockValues& block, const SampleValues& v)
{
    // Recomputed every sample, because warp is read from the parameters sample by sample.
    s.engine->setTapDelays(block.delaySamples, v.warp, s.configuration.tapSpacingRatio);
}

// --- stage 3: controls 0 to 9 ----------------------------------------------

void runEngineAndPitchControls(State& s, SampleValues& v)
{
    const ReferenceConfiguration& c = s.configuration;
    const float* V = v.sourceValue;
    const float I2 = v.intensitySquared;
    const float I4 = v.intensityFourth;
    const float M0 = v.macroValue[0];
    const float M2 = v.macroValue[2];

    // The square root of the squared intensity is its magnitude. At intensity 0.8 and V[0] = 1,
    // the target is 0.75 + 0.14999998 × 0.8, which is about 0.87.
    v.tapFeedback = smoothControl(s, tapFeedbackGainSlot, V[0] * (0.75f + 0.14999998f * std::sqrt(I2)));
    // The target glides from 0.5 at V[1] = 0 to 0.85 + 0.15 I² at V[1] = 1. It is 0 whenever
    // diffusion is off.
    v.diffusionMix
        = smoothControl(s, diffusionMixSlot, c.engineDiffusionOn * (0.5f + ((0.85f + 0.14999998f * I2) - 0.5f) * V[1]));
    v.householder = smoothControl(s, householderAmountSlot, c.householderOn * V[2]);
    // The first macro enters squared here; the second does not reach the rate.
    v.tapLfoRate = smoothControl(s, tapLfoRateSlot, (c.tapLfoOn * V[3]) * (0.5f + (((20.0f * M0) * M0) - 0.5f) * I4));
    v.tapLfoDepth
        = smoothControl(s, tapLfoDepthSlot, c.tapLfoOn * (0.01f + ((0.05f + (0.15f * I2) * M2) - 0.01f) * V[4]));
    v.pitchLfoDepth = smoothControl(s, pitchLfoDepthSlot, ((c.pitchLfoOn * V[5]) * I2) * 0.1f);
    v.pitchLfoRate = smoothControl(s, pitchLfoRateSlot, (c.pitchLfoOn * V[6]) * (0.5f + 9.5f * I4));
    v.pitchGain = smoothControl(
        s, pitchGainSlot, ((c.pitchOn * (1.0f - 0.5f * c.pitchFeedFromMix)) * V[7]) * (0.6f + (0.2f * I2) * v.warp));
    for (int ch = 0; ch < 2; ++ch) {
        // The modulator sweeps the attenuation from 0 dB down to -(1 + 5 I²) dB. At intensity 0.8
        // the deepest point is -4.2 dB, a gain of about 0.617. Without tremolo the target is
        // unity.
        const float target = c.tremoloOn
            ? decibelsToGain((0.5f + 0.5f * v.modulatorValue[c.tremoloModulator[ch]]) * (-1.0f - 5.0f * I2))
            : 1.0f;
        v.tremoloGain[ch] = smoothControl(s, tremoloGainSlot + ch, target);
    }
}

// --- stage 4: filter coefficients ------------------------------------------

void updateFilterCoefficients(State& s, SampleValues& v)
{
    const ReferenceConfiguration& c = s.configuration;
    // The bounds and the position are each smoothed, so a change of filter mode glides the range
    // rather than stepping it.
    const float cutoffLow = smoothControl(s, cutoffLowSlot, c.filterMode == 0 ? 20.0f : 200.0f);
    const float cutoffHigh = smoothControl(s, cutoffHighSlot, cutoffHighTable[c.filterMode]);
    const float m = c.cutoffModulationOn ? v.animate * v.modulatorValue[c.cutoffModulator] : 0.0f;
    const float cutoffPosition
        = smoothControl(s, cutoffPositionSlot, clamp01(v.sourceValue[8] + v.intensitySquared * m));

    SeededFilter& f = s.svFilter;
    // Example: low-pass mode has bounds of 200 Hz and 20000 Hz, so a position of 0.5 gives 10100
    // Hz.
    const float cutoff = (cutoffHigh - cutoffLow) * cutoffPosition + cutoffLow;
    // Coefficients are recomputed only when the cutoff moves by more than 0.0001 Hz, and the
    // applied value stays at or below 0.49 fs.
    if (std::fabs(cutoff - f.appliedCutoff) > 0.0001f) {
        f.appliedCutoff = std::min(0.49f * srf(s), cutoff);
        applyCoefficientRule(f);
    }

    // The resonance runs from 5 at V[9] = 0 up to 10 + 5 I⁴. At intensity 0.8, that top is about
    // 12.05.
    const float resonance
        = smoothControl(s, resonanceSlot, 5.0f + (5.0f + 5.0f * v.intensityFourth) * v.sourceValue[9]);
    if (std::fabs(resonance - f.appliedResonance) > 0.0001f) {
        f.appliedResonance = resonance;
        applyCoefficientRule(f);
    }
}

// --- stage 5: main-line lengths --------------------------------------------

void updateMainLineLengths(State& s, const BlockValues& block, const SampleValues& v)
{
    const float w3 = (v.warp * v.warp) * v.warp;
    const float r = s.configuration.lineLengthRatio;
    float target[numMainLines];
    target[0] = block.delaySamples;
    target[1] = block.delaySamples;
    target[2] = block.delaySamples;
    float power = r;
    for (int k = 3; k < numMainLines; ++k) {
        target[k] = block.delaySamples / ((power - 1.0f) * w3 + 1.0f);
        power = power * r;
    }

    for (int k = 0; k < numMainLines; ++k) {
        Line& line = s.mainLines[k];
        // The first sample truncates each target. After that, every length moves by exactly one
        // sample per sample. A length equal to its target still steps down, so lengths keep moving
        // by one around the target.
        if (s.firstSample)
            line.length = static_cast<int32_t>(target[k]);
        else if (target[k] > static_cast<float>(line.length))
            line.length = line.length + 1;
        else
            line.length = line.length - 1;
    }
}

// --- stage 8: input scaling ------------------------------------------------

void scaleInput(const BlockValues& block, SampleValues& v)
{
    // In mono, the right channel's input is 0, and the tremolo and bypass gains scale only the
    // left.
    v.channelIn[0] = (v.tremoloGain[0] * v.input[0]) * v.g;
    v.channelIn[1] = block.numChannels == 2 ? (v.input[1] * v.tremoloGain[1]) * v.g : 0.0f;
}

// --- stage 10: the eight main lines ----------------------------------------

void runMainLines(State& s, SampleValues& v)
{
    const ReferenceConfiguration& c = s.configuration;
    const float m = v.modulatorValue[c.lineModulator];
    const float wetSquared = v.lineWetLevel * v.lineWetLevel;

    for (int k = 0; k < numMainLines; ++k) {
        Line& line = s.mainLines[k];
        const float cross = smoothControl(s, lineFeedbackSlot + 2 * k, c.lineCrossRouting);
        // Feedback reads lineOut as it currently stands. A route to a lower-numbered line
        // therefore reads this sample's output, while a route to the same or a higher line reads
        // the previous sample's. Changing the loop order changes the result.
        const float a = s.lineOut[straightRoute[k]];
        const float b = s.lineOut[crossRoute[k]];
        const float depth = smoothControl(
            s, lineModDepthSlot + 2 * k, (static_cast<float>(line.length) * 0.025f) * v.intensitySquared);
        const float feedback = a + (b - a) * cross;

        const float x = ((depth * m) * v.sourceValue[lineModulationSource + k]) + static_cast<float>(line.length);
        // The read delay is limited to the range from 1 sample to the full ring.
        const float target = x < 1.0f ? 1.0f : std::min(static_cast<float>(line.size), x);
        const float speed = reference::trackingSpeed(line.size, line.writeIndex, s.mainReaders[k].readIndex, target);
        s.lineOut[k] = reference::read(s.mainReaders[k], speed, line.data.data(), line.size, line.writeIndex);

        const float own = v.channelIn[k % 2];
        // As cross routing rises, even lines blend toward the mean of both channels and odd lines
        // fade their input to 0.
        const float alternative = k % 2 == 0 ? (v.channelIn[0] + v.channelIn[1]) * 0.5f : 0.0f;
        const float in = own + (alternative - own) * cross;
        // Example: with cross at 0 and a line wet level of 0.9, g is 0.81, so the line stores 0.19
        // of the input and 0.81 of the feedback.
        const float g = std::max(0.7f * cross, wetSquared);
        lineWrite(line, in + (feedback - in) * g);
    }
}

// --- stage 11: line mix and line wet ---------------------------------------

void sumLineWet(State& s, SampleValues& v)
{
    v.lineMix = smoothControl(s, lineMixSlot, s.configuration.mainLinesOn ? 1.0f : 0.0f);
    // Even lines sum to the left channel and odd lines to the right, scaled by the squared wet
    // level and by the line mix.
    const float q = (v.lineWetLevel * v.lineWetLevel) * v.lineMix;
    for (int ch = 0; ch < 2; ++ch) {
        float sum = 0.0f;
        for (int k = ch; k < numMainLines; k += 2)
            sum = sum + s.lineOut[k] * q;
        v.lineWet[ch] = sum;
    }
}

// --- stage 12: filter weights and filter step ------------------------------

void runSeededFilter(State& s, const BlockValues& block, SampleValues& v)
{
    const int mode = s.configuration.filterMode;
    v.filterWet = smoothControl(s, filterWetSlot, mode != 0 ? 1.0f : 0.0f);
    v.lowpassWeight = smoothControl(s, lowpassWeightSlot, mode == 1 ? 1.0f : 0.0f);
    v.bandpassWeight = smoothControl(s, bandpassWeightSlot, mode == 2 ? 1.0f : 0.0f);
    v.highpassWeight = smoothControl(s, highpassWeightSlot, mode == 3 ? 1.0f : 0.0f);

    SeededFilter& f = s.svFilter;
    for (int ch = 0; ch < block.numChannels; ++ch) {
        // The filter input is the dry channel blended toward the line wet signal by the line mix.
        const float u = v.channelIn[ch] + (v.lineWet[ch] - v.channelIn[ch]) * v.lineMix;
        // High-pass first, then band-pass and low-pass from it. Each integrator state advances by
        // twice g times its stage's input.
        const float yHP = f.h * ((u - (f.R2 + f.g) * f.s1[ch]) - f.s2[ch]);
        const float yBP = f.s1[ch] + f.g * yHP;
        f.s1[ch] = f.g * yHP + yBP;
        const float yLP = f.s2[ch] + f.g * yBP;
        f.s2[ch] = f.g * yBP + yLP;
        const float shaped = (yLP * v.lowpassWeight + yBP * v.bandpassWeight) + yHP * v.highpassWeight;
        // In mono the other channel's pitch line is not running: it adds 0.
        float otherPitch = block.numChannels == 2 ? s.pitchOutputs[1 - ch] : 0.0f;
        if (s.configuration.pitchFeedFromMix == 1.0f && s.loopLevel > pitchLoopKey) {
            // Example: a loop level of 4 against the key of 2 gives a ratio of 0.5, so the pitch
            // return is scaled by 0.125.
            const float ratio = pitchLoopKey / s.loopLevel;
            otherPitch = otherPitch * (ratio * ratio * ratio);
        }
        v.filterOut[ch] = (u + (shaped - u) * v.filterWet) + otherPitch;
    }
}

// --- stage 14: diffusion engine --------------------------------------------

void runDiffusionEngine(State& s, const BlockValues& block, SampleValues& v)
{
    // In mono, the engine's right input is fed 0.
    float io[2] = { v.filterOut[0], block.numChannels == 2 ? v.filterOut[1] : 0.0f };
    float tapFeedback = v.tapFeedback;
    // This check uses the loop level from before this sample's mix, since that level is updated
    // only after mixChannels. Example: a level of 5.6 halves the ratio, so the feedback is scaled
    // by 0.125.
    if (s.loopLevel > tapLoopKey) {
        const float ratio = tapLoopKey / s.loopLevel;
        tapFeedback = tapFeedback * (ratio * ratio * ratio);
    }
    s.engine->process(io, tapFeedback, v.diffusionMix, v.householder, v.tapLfoRate, v.tapLfoDepth);
    v.engineOut[0] = io[0];
    v.engineOut[1] = io[1];
}

// --- stage 15: final mix ---------------------------------------------------

void mixChannels(const State& s, const BlockValues& block, SampleValues& v)
{
    for (int ch = 0; ch < block.numChannels; ++ch) {
        // The filter output is crossfaded toward the engine output, and then the channel's main
        // lines are added at the line mix, without the squared wet level that sumLineWet applies.
        float mix = v.filterOut[ch] + (v.engineOut[ch] - v.filterOut[ch]) * v.engineMix;
        for (int k = ch; k < numMainLines; k += 2)
            mix = mix + v.lineMix * s.lineOut[k];
        v.mixOut[ch] = mix;
    }
}

// --- stage 17: output write ------------------------------------------------

void writeOutput(const BlockValues& block, const SampleValues& v, float* const* channels, int i)
{
    for (int ch = 0; ch < block.numChannels; ++ch) {
        const float mixed = v.channelIn[ch] + (v.mixOut[ch] * v.makeupGain - v.channelIn[ch]) * v.wetAmount;
        channels[ch][i] = v.input[ch] + (mixed - v.input[ch]) * v.g;
    }
}

// --- stage 18: pitch lines and their feed filters --------------------------

void runPitchLine(State& s, SampleValues& v, int ch)
{
    // The mix is filtered in place, one sample at a time, through the DC blocker and then each
    // anti-alias section. The pitch feed below uses the filtered value.
    float fed = v.mixOut[ch];
    float* fedChannel[1] = { &fed };
    juce::dsp::AudioBlock<float> oneSample(fedChannel, 1, 1);
    const juce::dsp::ProcessContextReplacing<float> context(oneSample);
    s.dcBlockers[ch].process(context);
    for (auto& filter : s.antiAliasFilters[ch])
        filter.process(context);

    // The LFO phase comes from the sample counter times the rate over the sample rate. Channel 1
    // runs 1% faster than channel 0.
    const double a = (1.0 + 0.01 * ch)
        * (((static_cast<double>(s.sampleCounter) * static_cast<double>(v.pitchLfoRate)) / s.sampleRate)
            * 6.2831854820251465);
    const float lfo = static_cast<float>(std::sin(a));
    const float pitchSpeed = smoothControl(s, pitchSpeedSlot + 2 * ch, s.configuration.pitchBaseSpeed[ch]);
    const float speed = lfo * (v.intensitySquared * (v.pitchLfoDepth * 0.25f)) + pitchSpeed;

    Line& line = s.pitchLines[ch];
    // The read is placed relative to the last sample written, and it happens before this sample's
    // write.
    const int32_t lastWritten = reference::wrap(line.writeIndex - 1, line.size);
    s.pitchOutputs[ch] = reference::read(s.pitchReaders[ch], speed, line.data.data(), line.size, lastWritten);

    const float pitchFeed = smoothControl(s, pitchFeedSlot + 2 * ch, s.configuration.pitchFeedFromMix);
    // The dry channel is blended toward the filtered mix by the pitch feed, then scaled by the
    // pitch gain.
    const float value = (v.channelIn[ch] + (fed - v.channelIn[ch]) * pitchFeed) * v.pitchGain;
    lineWrite(line, value);
}

// --- one sample, in the fixed order of stages ------------------------------

void processSample(State& s, const EngineParameters& p, const BlockValues& block, float* const* channels, int i)
{
    // A fresh SampleValues each sample, so no per-sample value carries over from the previous one.
    SampleValues v;
    for (int ch = 0; ch < block.numChannels; ++ch)
        v.input[ch] = channels[ch][i];

    runControlSources(s, p, block, v);
    updateTapDelays(s, block, v);
    runEngineAndPitchControls(s, v);
    updateFilterCoefficients(s, v);
    updateMainLineLengths(s, block, v);
    // Cleared after the line lengths have been set, and before anything else reads it.
    s.firstSample = false;
    // The bypass ramp advances exactly once per processed sample.
    v.g = s.bypassGain.getNextValue();
    scaleInput(block, v);
    v.lineWetLevel = smoothControl(s, lineWetLevelSlot, v.sourceValue[10]);
    runMainLines(s, v);
    sumLineWet(s, v);
    runSeededFilter(s, block, v);
    v.engineMix = smoothControl(s, engineMixSlot, s.configuration.engineOn ? 1.0f : 0.0f);
    runDiffusionEngine(s, block, v);
    mixChannels(s, block, v);
    float mixPeak = std::fabs(v.mixOut[0]);
    if (block.numChannels == 2)
        mixPeak = std::max(mixPeak, std::fabs(v.mixOut[1]));
    // The level holds the larger of this sample's peak and the decayed previous level. It is fed
    // back into the limiters on the next sample, apart from the output limiter just below.
    s.loopLevel = std::max(mixPeak, s.loopLevel * s.loopLevelFall);
    v.makeupGain = smoothControl(s, makeupGainSlot, decibelsToGain(v.makeupGainDecibels));
    // Example: a loop level of 15 halves the makeup gain.
    if (s.loopLevel > outputKey)
        v.makeupGain = v.makeupGain * (outputKey / s.loopLevel);
    v.wetAmount = smoothControl(s, wetAmountSlot, v.wet);
    writeOutput(block, v, channels, i);
    // The pitch lines run after the output write, so their outputs reach the mix only on the next
    // sample.
    for (int ch = 0; ch < block.numChannels; ++ch)
        runPitchLine(s, v, ch);
    // Wraps from 2^32 - 1 to 0.
    s.sampleCounter = s.sampleCounter + 1u;
}

} // namespace

ReferenceEngine::ReferenceEngine() : state(std::make_unique<ReferenceEngineState>())
{
    // Gives the filter valid coefficients at its defaults of 1000 Hz and 44100 Hz before any
    // preparation.
    applyCoefficientRule(state->svFilter);
}

ReferenceEngine::~ReferenceEngine() = default;

void ReferenceEngine::prepare(double sampleRate)
{
    prepareState(*state, sampleRate);
}

void ReferenceEngine::processBlock(float* const* channels, int numChannels, int numSamples,
    const EngineParameters& parameters, std::optional<double> hostBpm)
{
    ReferenceEngineState& s = *state;
    const juce::ScopedNoDenormals noDenormals;

    BlockValues block;
    block.numChannels = numChannels;
    // With no channels, nothing is processed and no snapshot is published.
    if (block.numChannels <= 0)
        return;

    const bool bypass = parameters.bypass >= 0.5f;
    s.bypassGain.setTargetValue(bypass ? 0.0f : 1.0f);
    // Once the bypass ramp has fully faded out, the block is left untouched. No state advances,
    // and the snapshot is not republished.
    if (bypass && s.bypassGain.getCurrentValue() < 0.00001f)
        return;

    // Without a host tempo, or with a NaN one, the block uses 120 BPM.
    block.bpm = hostBpm.has_value() && ! std::isnan(*hostBpm) ? *hostBpm : 120.0;
    drawConfigurationIfSeedChanged(s, parameters);
    computeDelayTime(s, parameters, block);

    // An empty block still draws the configuration, updates the delay display value and publishes
    // the snapshot.
    if (numSamples > 0) {
        computeModulatorPeriod(s, block);
        for (int i = 0; i < numSamples; ++i)
            processSample(s, parameters, block, channels, i);
    }

    publishLevelSnapshot(s);
}

float ReferenceEngine::getDelayDisplayValue() const
{
    return state->delayDisplayValue;
}

const float* ReferenceEngine::getLevelSnapshot() const
{
    // The pointer refers to the engine's own array, which the next published block overwrites.
    return state->publishedLevels;
}
