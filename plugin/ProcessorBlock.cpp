#include "PluginProcessor.h"

#include "ChannelPair.h"
#include "FilterAndPitchLineSteps.inl"
#include "MainLineSteps.inl"

#include "ostrane/tempo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr float fullyBypassedGain = 0.00001f;
constexpr double defaultTempo = 120.0;

// Limits v to [lo, hi]. A NaN, which no in-range parameter produces, gives lo.
float limit(float v, float lo, float hi) noexcept
{
    if (! (v > lo))
        return lo;
    return v > hi ? hi : v;
}

double hostTempo(juce::AudioPlayHead* playHead)
{
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && ! std::isnan(*bpm))
                return *bpm;
    return defaultTempo;
}

// Sample i of each processed channel, as the host gave it and as the engine
// takes it: one bad sample from upstream would otherwise circulate in the
// feedback network for good, so the engine takes a sample that is not finite
// as silence.
void readInputSample(float* const* channelData, int i, int channels, SampleSignals& signals) noexcept
{
    using namespace ostrane;
    const Float_Lanes x = lanes_set(channelData[0][i], channels == 2 ? channelData[1][i] : 0.0f, 0.0f, 0.0f);
    storeChannels(signals.input, x, channels);
    // |x| <= the largest float holds for finite x only, NaN and infinities fail it.
    const Float_Lanes finite = lanes_less_equal(lanes_magnitude(x), lanes_splat(std::numeric_limits<float>::max()));
    storeChannels(signals.engineInput, x & finite, channels);
}

} // namespace

void AudioPluginAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    for (int channel = getTotalNumInputChannels(); channel < std::min(getTotalNumOutputChannels(), bufferChannels);
         ++channel)
        buffer.clear(channel, 0, numSamples);

    BlockValues block;
    block.channels = std::min({ getMainBusNumInputChannels(), getMainBusNumOutputChannels(), 2, bufferChannels });
    if (block.channels <= 0)
        return;

    // Without an arena (never prepared, released, or refused by the heap)
    // there is nothing to process into: the input passes unchanged.
    if (! isPrepared())
        return;

    const bool bypassed = bypassParameter->get();
    bypassGain.setTargetValue(bypassed ? 0.0f : 1.0f);
    if (bypassed && bypassGain.getCurrentValue() < fullyBypassedGain)
        return;

    const double bpm = hostTempo(getPlayHead());
    drawConfiguration();

    // The rate the lines were built for, even should a host change the
    // processor's rate without preparing it again.
    block.setSampleRate(preparedSampleRate);
    computeDelayTime(bpm, block);

    if (numSamples > 0) {
        block.setModulatorPeriod(static_cast<uint32_t>(configuration.modulatorPeriodMultiple * block.delaySamples));

        float* channelData[2]
            = { buffer.getWritePointer(0), block.channels == 2 ? buffer.getWritePointer(1) : nullptr };
        SampleSignals signals;
        for (int i = 0; i < numSamples; ++i) {
            readInputSample(channelData, i, block.channels, signals);
            renderSample(block, signals);

            for (int channel = 0; channel < block.channels; ++channel)
                channelData[channel][i] = signals.output[channel];
        }
    }

    publishLevels();
}

void AudioPluginAudioProcessor::drawConfiguration() noexcept
{
    const int32_t seedIndex = seedIndexOf(seedParameter->get(), seedParameter->getRange().getStart());
    if (seedIndex == currentSeedIndex)
        return;
    currentSeedIndex = seedIndex;
    drawSeededConfiguration(seedIndex, configuration);
    deriveFromConfiguration();
}

void AudioPluginAudioProcessor::computeDelayTime(double bpm, BlockValues& block) noexcept
{
    const float srf = block.sampleRateFloat;
    const float maxDelay = 5.0f * srf;

    if (delayIsSyncedParameter->get()) {
        // The framework keeps the index in range; a NaN stored by a broken host
        // must still never index past the note table.
        const int index = std::clamp(delayNoteDurationParameter->getIndex(), 0, ostrane::tempo::note_count - 1);
        const float tempo = static_cast<float>(bpm);
        const float beat = ostrane::tempo::samples_per_beat(tempo, srf);
        block.delaySamples = limit(
            ostrane::tempo::to_sample_count(ostrane::tempo::Timebase::note, static_cast<float>(index), tempo, srf),
            1.0f, maxDelay);

        // The knob shows the note the engine really plays: the longest note
        // shorter than one sample at least, the longest that fits at most.
        const float* beats = ostrane::tempo::get_note_duration_multipliers();
        int low = 0;
        int high = ostrane::tempo::note_count - 1;
        for (int i = 0; i < ostrane::tempo::note_count; ++i) {
            const float duration = beats[i] * beat;
            if (duration < 1.0f)
                low = i;
            if (duration <= maxDelay)
                high = i;
        }
        const float shown = limit(static_cast<float>(index), static_cast<float>(low), static_cast<float>(high));
        delayDisplayValue.store(
            delayNoteDurationParameter->getNormalisableRange().convertTo0to1(shown), std::memory_order_relaxed);
    } else {
        const float seconds = delaySecondsParameter->get();
        block.delaySamples = limit(
            ostrane::tempo::to_sample_count(ostrane::tempo::Timebase::seconds, seconds, 0.0f, srf), 1.0f, maxDelay);
        const float shown = limit(seconds, 1.0f / srf, maxDelay / srf);
        delayDisplayValue.store(
            delaySecondsParameter->getNormalisableRange().convertTo0to1(shown), std::memory_order_relaxed);
    }
}

// One sample through every stage, in order. Inlined into processBlock's loop,
// so that the sample's signals live in the loop's frame rather than crossing
// a call each sample. Where each step is defined:
//   readControlSources, setSampleTargets, smoothControls,
//   applyEngineAndFilterControls                ControlLayer.cpp
//   updateDelaySpreads, updateMainLineLengths,
//   runMainLines                                MainLineSteps.inl (spreadDelays: DelaySpreads.cpp)
//   applyTremoloAndBypass, mixEngineAndLines,
//   writeOutput                                 here
//   runFilter, runPitchLines                    FilterAndPitchLineSteps.inl (the filter: SeededFilter.h,
//                                               the loops' limiter: LoopLimiter.h)
//   sorvel_engine_process                       dsp/ostrane/sorvel.h
//   feedFilters.process                         FeedFilters.h, FeedFilters.cpp
// The main lines' and the engine's heads are ostrane's buffer_reader_bank.h;
// every lane-parallel step is written against ostrane's lanes.h.
OSTRANE_FORCE_INLINE void AudioPluginAudioProcessor::renderSample(
    const BlockValues& block, SampleSignals& signals) noexcept
{
    ControlSources sources;
    readControlSources(block, sources);
    updateDelaySpreads(block, sources.warp);
    updateMainLineLengths();
    firstSample = false;

    // Every control steps once here, before any stage reads it: all targets
    // are known once the main-line lengths of this sample are set.
    setSampleTargets(sources);
    smoothControls(block);
    applyEngineAndFilterControls(block);

    const float g = bypassGain.getNextValue();
    applyTremoloAndBypass(block, g, signals);

    runMainLines(sources, signals);
    runFilter(block, signals);

    // The engine works in place: engineOut enters as its input.
    signals.engineOut[0] = signals.filterOut[0];
    signals.engineOut[1] = block.channels == 2 ? signals.filterOut[1] : 0.0f;
    ostrane::sorvel_engine_process(engine, signals.engineOut);

    mixEngineAndLines(block, signals);
    const float mixPeak = std::abs(signals.mixOut[0]);
    loopLimiter.follow(block.channels == 2 ? std::max(mixPeak, std::abs(signals.mixOut[1])) : mixPeak);

    writeOutput(block, g, signals);

    // The feed filters of the two channels are independent, so both run
    // before channel 0's pitch line.
    float filteredMix[2] = { signals.mixOut[0], signals.mixOut[1] };
    feedFilters.process(filteredMix, block.channels);
    runPitchLines(filteredMix, sources, block, signals);

    ++sampleCounter;
}

// Each channel's engine input times its tremolo gain and the bypass gain g;
// nothing in an unprocessed channel.
OSTRANE_FORCE_INLINE void AudioPluginAudioProcessor::applyTremoloAndBypass(
    const BlockValues& block, float g, SampleSignals& signals) const noexcept
{
    using namespace ostrane;
    const Float_Lanes tremolo = lanes_load_pair(controlOutputs + ControlSlot::tremoloGain0);
    storeChannels(signals.channelIn, (tremolo * lanes_load_pair(signals.engineInput)) * lanes_splat(g), block.channels);
}

// Each channel's output: the mix at the makeup gain, blended with channelIn
// by the wet amount, then faded against the host's input by the bypass gain
// g. channelIn already carries g, so a partly faded bypass also scales the
// dry part inside the mix. The loops' limiter holds the makeup gain once the
// mix passes its output key; its level already holds this sample's mix, so
// that hold is never late.
OSTRANE_FORCE_INLINE void AudioPluginAudioProcessor::writeOutput(
    const BlockValues& block, float g, SampleSignals& signals) const noexcept
{
    using namespace ostrane;
    float makeupGain = control(ControlSlot::makeupGain);
    if (loopLimiter.holdsOutput())
        makeupGain = makeupGain * loopLimiter.outputGain();
    const Float_Lanes in = lanes_load_pair(signals.channelIn);
    const Float_Lanes mixed = in
        + (lanes_load_pair(signals.mixOut) * lanes_splat(makeupGain) - in)
            * lanes_splat(control(ControlSlot::wetAmount));
    const Float_Lanes x = lanes_load_pair(signals.input);
    storeChannels(signals.output, x + (mixed - x) * lanes_splat(g), block.channels);
}

// The main lines reach the output twice: through the filter and the engine,
// and directly here. Channel k adds lines k, k + 2, k + 4 and k + 6, in that
// order.
void AudioPluginAudioProcessor::mixEngineAndLines(const BlockValues& block, SampleSignals& signals) const noexcept
{
    using namespace ostrane;
    // Both channels at once: lines 2i and 2i + 1 sit side by side.
    const Float_Lanes lineMix = lanes_splat(control(ControlSlot::lineMix));
    const Float_Lanes filtered = lanes_load_pair(signals.filterOut);
    Float_Lanes mix
        = filtered + (lanes_load_pair(signals.engineOut) - filtered) * lanes_splat(control(ControlSlot::engineMix));
    for (int line = 0; line < 8; line += 2)
        mix = mix + lineMix * lanes_load_pair(lineOut + line);
    storeChannels(signals.mixOut, mix, block.channels);
}

void AudioPluginAudioProcessor::publishLevels() noexcept
{
    // One try, never a wait: a busy lock only drops this block's snapshot.
    if (levelLock.tryEnter()) {
        std::copy(std::begin(smoothedControls), std::end(smoothedControls), levelWriteBuffer);
        levelsPublished = true;
        levelLock.exit();
    }
}

const float* AudioPluginAudioProcessor::takeLevelSnapshot() noexcept
{
    // The audio thread only ever writes through levelWriteBuffer and tries the
    // lock once, so the wait here is at most one pointer exchange or one copy.
    const juce::SpinLock::ScopedLockType lock(levelLock);
    if (levelsPublished) {
        std::swap(levelWriteBuffer, levelReadBuffer);
        levelsPublished = false;
    }
    return levelReadBuffer;
}
