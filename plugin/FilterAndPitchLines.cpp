#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace {

// 2π rounded to float, widened: the pitch LFO's phase is formed in double.
constexpr double pitchTwoPi = 6.2831854820251465;

// The most a pitch line may hold. Fed from the mix, a pitch line closes a
// loop through the other channel's filter output, the engine and the mix
// back into itself, and at some seeds and pad positions the engine's
// resonances lift that loop above unity gain: left alone, what the lines hold
// grows until it overflows and turns the whole network to NaN. Held here,
// such a runaway settles at a steady level instead. Everything else writes
// less than 4 into a pitch line even from +12 dBFS input, so the ceiling lies
// 36 dB above that and changes no sample of it.
constexpr float pitchLineCeiling = 256.0f;

} // namespace

// The filter's output is also where each channel receives the other channel's
// pitch-line output of the previous sample, closing the cross-channel loop.
void AudioPluginAudioProcessor::runFilter(
    const BlockValues& block, SampleControls& controls, SampleSignals& signals) noexcept
{
    const int mode = configuration.filterMode;
    controls.filterWet = smoothControl(ControlSlot::filterWet, mode != 0 ? 1.0f : 0.0f, block);
    controls.lowpassWeight = smoothControl(ControlSlot::lowpassWeight, mode == 1 ? 1.0f : 0.0f, block);
    controls.bandpassWeight = smoothControl(ControlSlot::bandpassWeight, mode == 2 ? 1.0f : 0.0f, block);
    controls.highpassWeight = smoothControl(ControlSlot::highpassWeight, mode == 3 ? 1.0f : 0.0f, block);

    for (int channel = 0; channel < block.channels; ++channel) {
        const float in = signals.channelIn[channel];
        const float u = in + (signals.lineWet[channel] - in) * controls.lineMix;
        const auto responses = svFilter.process(channel, u);
        const float shaped = (responses.lowpass * controls.lowpassWeight + responses.bandpass * controls.bandpassWeight)
            + responses.highpass * controls.highpassWeight;
        // In mono the other channel's pitch line is not running: nothing comes back from it.
        const float crossFed = block.channels == 2 ? pitchOutputs[1 - channel] : 0.0f;
        signals.filterOut[channel] = (u + (shaped - u) * controls.filterWet) + crossFed;
    }
}

// filteredMix is the channel's mix after the feed filters.
void AudioPluginAudioProcessor::runPitchLine(int channel, float filteredMix, const ControlSources& s,
    const BlockValues& block, const SampleControls& controls, const SampleSignals& signals) noexcept
{
    // The phase comes from the absolute sample count, so a rate change also
    // moves it; channel 1 runs 1 % faster.
    const double phase = (1.0 + 0.01 * channel)
        * (((static_cast<double>(sampleCounter) * static_cast<double>(controls.pitchLfoRate)) / block.sampleRate)
            * pitchTwoPi);
    const float lfo = static_cast<float>(std::sin(phase));

    const float baseSpeed
        = smoothControl(ControlSlot::pitchSpeed0 + 2 * channel, configuration.pitchBaseSpeed[channel], block);
    const float speed = lfo * (s.intensitySquared * (controls.pitchLfoDepth * 0.25f)) + baseSpeed;

    // The pitch line hands the reader the slot written by the previous sample.
    ostrane::Delay_Line& line = *pitchLines[channel];
    const int32_t newest = ostrane::wrap_index(line.write_index - 1, line.size);
    pitchOutputs[channel] = ostrane::buffer_reader_process(&pitchReaders[channel], speed, line.data, line.size, newest);

    const float feed = smoothControl(ControlSlot::pitchFeed0 + 2 * channel, configuration.pitchFeedFromMix, block);
    const float in = signals.channelIn[channel];
    const float value = (in + (filteredMix - in) * feed) * controls.pitchGain;
    ostrane::delay_line_write(&line, std::clamp(value, -pitchLineCeiling, pitchLineCeiling));
}
