#include "PluginProcessor.h"

namespace {

// In the straight routing lines 0, 1, 3 and 4 feed back themselves and the
// pairs 2/6 and 5/7 feed each other, so even lines only reach even lines; the
// crossed routing couples every even line with an odd one.
constexpr int straightRoute[8] = { 0, 1, 6, 3, 4, 7, 2, 5 };
constexpr int crossRoute[8] = { 1, 0, 5, 2, 7, 4, 3, 6 };

} // namespace

// The main-line targets and the tap delays depend only on the delay time, the
// warp and the seed's ratios; they are recomputed when one of them moved.
void AudioPluginAudioProcessor::updateDelaySpreads(const BlockValues& block, float warp) noexcept
{
    const DelaySpreadInputs inputs { block.delaySamples, warp, configuration.lineLengthRatio,
        configuration.tapSpacingRatio };
    if (inputs == spreadInputs)
        return;
    spreadInputs = inputs;

    ostrane::sorvel_engine_set_tap_delays(engine, block.delaySamples, warp, configuration.tapSpacingRatio);

    const float warpCubed = (warp * warp) * warp;
    const float ratio = configuration.lineLengthRatio;
    mainLineTargets[0] = mainLineTargets[1] = mainLineTargets[2] = block.delaySamples;
    float power = 1.0f;
    for (int k = 3; k < 8; ++k) {
        power = power * ratio;
        mainLineTargets[k] = block.delaySamples / ((power - 1.0f) * warpCubed + 1.0f);
    }
}

// Lengths never jump after the first sample: each moves one sample per sample
// towards its target and, once there, alternates around it.
void AudioPluginAudioProcessor::updateMainLineLengths() noexcept
{
    for (int k = 0; k < 8; ++k) {
        int32_t& length = mainLines[k]->length;
        if (firstSample)
            length = static_cast<int32_t>(mainLineTargets[k]);
        else
            length += mainLineTargets[k] > static_cast<float>(length) ? 1 : -1;
    }
}

void AudioPluginAudioProcessor::runMainLines(const ControlSources& s, SampleSignals& signals) noexcept
{
    const float wetLevel = control(ControlSlot::lineWetLevel);
    const float wetLevelSquared = wetLevel * wetLevel;
    const float modulator = s.modulatorValue[configuration.lineModulator];

    // A line's read depends on nothing written this sample (it reads before
    // its own write), so the eight heads read side by side first.
    float cross[8];
    float targets[8];
    int32_t writers[8];
    for (int k = 0; k < 8; ++k) {
        const ostrane::Delay_Line& line = *mainLines[k];
        cross[k] = control(ControlSlot::lineFeedback0 + 2 * k);
        const float length = static_cast<float>(line.length);
        const float depth = control(ControlSlot::lineModDepth0 + 2 * k);
        const float modulated = depth * modulator * s.sourceValue[11 + k] + length;
        const float size = static_cast<float>(line.size);
        targets[k] = modulated < 1.0f ? 1.0f : (size < modulated ? size : modulated);
        writers[k] = line.write_index;
    }
    float speeds[8];
    float outputs[8];
    ostrane::buffer_reader_bank_tracking_speeds(&mainReaders, writers, targets, speeds);
    ostrane::buffer_reader_bank_process(&mainReaders, speeds, writers, outputs);

    // The writes, in line order: line k feeds back this sample's output of
    // the lines below it and the previous sample's of itself and those above.
    for (int k = 0; k < 8; ++k) {
        const float straightFeedback = lineOut[straightRoute[k]];
        const float crossFeedback = lineOut[crossRoute[k]];
        const float feedback = straightFeedback + (crossFeedback - straightFeedback) * cross[k];
        lineOut[k] = outputs[k];

        const float own = signals.channelIn[k % 2];
        const float alternative = k % 2 == 0 ? (signals.channelIn[0] + signals.channelIn[1]) * 0.5f : 0.0f;
        const float in = own + (alternative - own) * cross[k];
        const float weight = std::max(0.7f * cross[k], wetLevelSquared);
        ostrane::delay_line_write(mainLines[k], in + (feedback - in) * weight);
    }

    const float q = wetLevelSquared * control(ControlSlot::lineMix);
    for (int channel = 0; channel < 2; ++channel) {
        float sum = 0.0f;
        for (int line = channel; line < 8; line += 2)
            sum = sum + lineOut[line] * q;
        signals.lineWet[channel] = sum;
    }
}
