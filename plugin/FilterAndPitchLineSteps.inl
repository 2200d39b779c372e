#pragma once

// Member functions of AudioPluginAudioProcessor: the seeded filter's and the
// pitch lines' per-sample steps. Included by ProcessorBlock.cpp alone, so
// that the per-sample render sees these steps whole and inlines them rather
// than calling across files each sample.

#include "PluginProcessor.h"

#include "ChannelPair.h"

#include <cmath>

// 2π rounded to float, widened: the pitch LFO's phase is formed in double.
constexpr double pitchTwoPi = 6.2831854820251465;

// The filter's output is also where each channel receives the other channel's
// pitch-line output of the previous sample, closing the cross-channel loop.
// Both channels side by side, channel k in lane k.
OSTRANE_FORCE_INLINE void AudioPluginAudioProcessor::runFilter(
    const BlockValues& block, SampleSignals& signals) noexcept
{
    using namespace ostrane;
    const auto broadcast = [this](int slot) { return lanes_splat(control(slot)); };

    const Float_Lanes in = lanes_load_pair(signals.channelIn);
    const Float_Lanes u = in + (lanes_load_pair(signals.lineWet) - in) * broadcast(ControlSlot::lineMix);
    const auto responses = svFilter.process(u, block.channels);
    const Float_Lanes shaped = (responses.lowpass * broadcast(ControlSlot::lowpassWeight)
                                   + responses.bandpass * broadcast(ControlSlot::bandpassWeight))
        + responses.highpass * broadcast(ControlSlot::highpassWeight);
    // Each channel takes the other's pitch-line output. In mono the other
    // channel's pitch line is not running: nothing comes back from it. Lines
    // fed from the mix close a loop, which the limiter holds once it passes
    // its key.
    const Float_Lanes pitch = lanes_load_pair(pitchOutputs);
    Float_Lanes crossFed = block.channels == 2 ? lanes_shuffle<1, 0, 2, 3>(pitch, pitch) : lanes_splat(0.0f);
    if (loopLimiter.holdsPitchLoop())
        crossFed = crossFed * lanes_splat(loopLimiter.pitchReturnGain());
    storeChannels(signals.filterOut, (u + (shaped - u) * broadcast(ControlSlot::filterWet)) + crossFed, block.channels);
}

// One channel's head at `speed`, then the line's write: the head reads before
// the write, so it never sees this sample's.
OSTRANE_FORCE_INLINE void AudioPluginAudioProcessor::runPitchLine(
    int channel, float speed, float filteredMix, const SampleSignals& signals) noexcept
{
    // The pitch line hands the reader the slot written by the previous sample,
    // one behind the write index: -1 at index 0, which the reader folds to
    // the line's last slot.
    ostrane::Delay_Line& line = *pitchLines[channel];
    pitchOutputs[channel]
        = ostrane::buffer_reader_process(&pitchReaders[channel], speed, line.data, line.size, line.write_index - 1);

    const float feed = control(ControlSlot::pitchFeed0 + 2 * channel);
    const float in = signals.channelIn[channel];
    const float value = (in + (filteredMix - in) * feed) * control(ControlSlot::pitchGain);
    ostrane::delay_line_write(&line, value);
}

// filteredMix holds each channel's mix after the feed filters. Both channels'
// LFO sines come first, while nothing else is held across their calls; then
// each channel's head reads and its line takes this sample's write.
OSTRANE_FORCE_INLINE void AudioPluginAudioProcessor::runPitchLines(
    const float* filteredMix, const ControlSources& s, const BlockValues& block, const SampleSignals& signals) noexcept
{
    // The phase comes from the absolute sample count, so a rate change also
    // moves it; channel 1 runs 1 % faster.
    const double cycles
        = ((static_cast<double>(sampleCounter) * static_cast<double>(control(ControlSlot::pitchLfoRate)))
              / block.sampleRate)
        * pitchTwoPi;
    const auto lfo = [cycles](int channel) { return static_cast<float>(std::sin((1.0 + 0.01 * channel) * cycles)); };
    const bool stereo = block.channels == 2;
    const float lfo0 = lfo(0);
    const float lfo1 = stereo ? lfo(1) : 0.0f;

    const float depth = s.intensitySquared * (control(ControlSlot::pitchLfoDepth) * 0.25f);
    runPitchLine(0, lfo0 * depth + control(ControlSlot::pitchSpeed0), filteredMix[0], signals);
    if (stereo)
        runPitchLine(1, lfo1 * depth + control(ControlSlot::pitchSpeed0 + 2), filteredMix[1], signals);
}
