#pragma once

// Member functions of AudioPluginAudioProcessor: the main delay network's
// per-sample steps, their lengths, their heads' targets, their reads and
// writes. Included by ProcessorBlock.cpp alone, so that the per-sample render
// sees these steps whole and inlines them rather than calling across files
// each sample.

#include "PluginProcessor.h"

#include "ostrane/lanes.h"

#include <array>

// In the straight routing lines 0, 1, 3 and 4 feed back themselves and the
// pairs 2/6 and 5/7 feed each other, so even lines only reach even lines; the
// crossed routing couples every even line with an odd one.
constexpr int straightRoute[8] = { 0, 1, 6, 3, 4, 7, 2, 5 };
constexpr int crossRoute[8] = { 1, 0, 5, 2, 7, 4, 3, 6 };

// Line k feeds back this sample's output of the lines below it and the
// previous sample's of itself and the lines above. Read from the previous
// outputs followed by this sample's, the feedback of line k is entry
// route < k ? 8 + route : route.
constexpr int feedbackEntry(const int* route, int k)
{
    return route[k] < k ? 8 + route[k] : route[k];
}

// Whether each line k of the route reads entry entries[k].
constexpr bool routeReads(const int* route, const std::array<int, 8>& entries)
{
    for (int k = 0; k < 8; ++k)
        if (feedbackEntry(route, k) != entries[static_cast<size_t>(k)])
            return false;
    return true;
}

// The main-line targets and the tap delays depend only on the delay time, the
// warp and the seed's ratios; they are recomputed, out of line, when one of
// them moved.
inline void AudioPluginAudioProcessor::updateDelaySpreads(const BlockValues& block, float warp) noexcept
{
    const DelaySpreadInputs inputs { block.delaySamples, warp, configuration.lineLengthRatio,
        configuration.tapSpacingRatio };
    if (! (inputs == spreadInputs))
        spreadDelays(inputs);
}

// Lengths never jump after the first sample: each moves one sample per sample
// towards its target and, once there, alternates around it.
inline void AudioPluginAudioProcessor::updateMainLineLengths() noexcept
{
    using namespace ostrane;
    int32_t* length = mainLineLengths;
    if (firstSample) {
        for (int k = 0; k < 8; ++k)
            length[k] = static_cast<int32_t>(mainLineTargets[k]);
        return;
    }
    for (int base = 0; base < 8; base += lane_count) {
        const Int_Lanes current = lanes_load(length + base);
        // All ones where the target lies above the length.
        const Int_Lanes above
            = lanes_as_ints(lanes_greater(lanes_load(mainLineTargets + base), lanes_to_floats(current)));
        // length - 1, and 2 more where the target lies above
        lanes_store(length + base, (current + lanes_splat(-1)) - (above + above));
    }
}

OSTRANE_FORCE_INLINE void AudioPluginAudioProcessor::runMainLines(
    const ControlSources& s, SampleSignals& signals) noexcept
{
    using namespace ostrane;
    const float wetLevel = control(ControlSlot::lineWetLevel);
    const float wetLevelSquared = wetLevel * wetLevel;

    // A line's read depends on nothing written this sample (it reads before
    // its own write), so the eight heads read side by side first.
    float targets[8];
    setMainLineTargets(s, targets);
    const int32_t* writers = mainRings.write_index;
    float speeds[8];
    float outputs[8];
    buffer_reader_bank_tracking_speeds(&mainReaders, writers, targets, speeds);
    buffer_reader_bank_process(&mainReaders, speeds, writers, outputs);

    float written[8];
    mixMainLineWrites(outputs, wetLevelSquared, signals, written);
    for (int k = 0; k < 8; ++k)
        lineOut[k] = outputs[k];
    delay_line_lanes_write(&mainRings, written);

    // Channel k sums lines k, k + 2, k + 4 and k + 6, in that order: both
    // channels at once, since lines 2i and 2i + 1 sit side by side.
    const Float_Lanes q = lanes_splat(wetLevelSquared * control(ControlSlot::lineMix));
    Float_Lanes sum = lanes_splat(0.0f);
    for (int line = 0; line < 8; line += 2)
        sum = sum + lanes_load_pair(lineOut + line) * q;
    lanes_store_pair(signals.lineWet, sum);
}

// Each line's target delay: its length moved by its modulation depth, held
// within 1 .. the line's size.
inline void AudioPluginAudioProcessor::setMainLineTargets(const ControlSources& s, float* targets) const noexcept
{
    using namespace ostrane;
    const Float_Lanes modulator = lanes_splat(s.modulatorValue[configuration.lineModulator]);
    const Float_Lanes one = lanes_splat(1.0f);
    for (int base = 0; base < 8; base += lane_count) {
        // lineModDepth[k] sits in the even slots from lineModDepth0 on.
        const float* depthSlots = controlOutputs + ControlSlot::lineModDepth0 + 2 * base;
        const Float_Lanes depth = lanes_even(lanes_load(depthSlots), lanes_load(depthSlots + 4));
        const Float_Lanes length = lanes_to_floats(lanes_load(mainLineLengths + base));
        const Float_Lanes modulated = (depth * modulator) * lanes_load(s.sourceValue + SourceSlot::lineModulation0 + base) + length;
        const Float_Lanes size = lanes_to_floats(lanes_load(mainReaders.size + base));
        // modulated < 1 ? 1 : (size < modulated ? size : modulated)
        lanes_store(targets + base, lanes_select(lanes_less(modulated, one), one, lanes_min(size, modulated)));
    }
}

// What each line writes this sample: its input and its feedback, both chosen
// between the straight and the crossed routing by lineFeedback, blended by
// the larger of 0.7 × lineFeedback and the squared wet level. Inlined into
// runMainLines, so that what it computes reaches the lines' writes without a
// call between.
OSTRANE_FORCE_INLINE void AudioPluginAudioProcessor::mixMainLineWrites(
    const float* outputs, float wetLevelSquared, const SampleSignals& signals, float* written) const noexcept
{
    using namespace ostrane;
    const float in0 = signals.channelIn[0];
    const float in1 = signals.channelIn[1];
    const float sum = (in0 + in1) * 0.5f;
    // Both routes' entries gathered by shuffles, four lines a vector, from the
    // previous outputs p and this sample's n:
    //   straight: lines 0-3 p0 p1 p6 p3, lines 4-7 p4 p7 n2 n5
    //   crossed:  lines 0-3 p1 n0 p5 n2, lines 4-7 p7 n4 n3 n6
    // The asserts hold this table to the routes; the shuffles below build it.
    static_assert(routeReads(straightRoute, { 0, 1, 6, 3, 4, 7, 8 + 2, 8 + 5 }));
    static_assert(routeReads(crossRoute, { 1, 8 + 0, 5, 8 + 2, 7, 8 + 4, 8 + 3, 8 + 6 }));
    const Float_Lanes p03 = lanes_load(lineOut);
    const Float_Lanes p47 = lanes_load(lineOut + 4);
    const Float_Lanes n03 = lanes_load(outputs);
    const Float_Lanes n47 = lanes_load(outputs + 4);
    // { a, b, c, d } from x = { a, .., c, .. } and y = { b, .., d, .. }: the
    // crossed route's lanes alternate between two sources.
    const auto alternate = [](Float_Lanes x, Float_Lanes y) {
        const Float_Lanes acbd = lanes_even(x, y);
        return lanes_shuffle<0, 2, 1, 3>(acbd, acbd);
    };
    const Float_Lanes straights[2] = {
        lanes_shuffle<0, 1, 0, 2>(p03, lanes_shuffle<2, 2, 3, 3>(p47, p03)),
        lanes_shuffle<0, 3, 0, 2>(p47, lanes_shuffle<2, 2, 1, 1>(n03, n47)),
    };
    const Float_Lanes crosses[2] = {
        alternate(lanes_shuffle<1, 1, 1, 1>(p03, p47), n03),
        alternate(lanes_shuffle<3, 3, 3, 3>(p47, n03), n47),
    };
    // Even lines take channel 0 or half the channel sum, odd lines channel 1 or nothing.
    const Float_Lanes own = lanes_set(in0, in1, in0, in1);
    const Float_Lanes alternative = lanes_set(sum, 0.0f, sum, 0.0f);
    for (int base = 0; base < 8; base += lane_count) {
        // lineFeedback[k] sits in the odd slots from lineFeedback0 on.
        const float* crossSlots = controlOutputs + ControlSlot::lineFeedback0 + 2 * base;
        const Float_Lanes cross = lanes_even(lanes_load(crossSlots), lanes_load(crossSlots + 4));
        const Float_Lanes straight = straights[base / 4];
        const Float_Lanes feedback = straight + (crosses[base / 4] - straight) * cross;
        const Float_Lanes in = own + (alternative - own) * cross;
        // std::max(0.7 × cross, level): the level only where it is greater.
        const Float_Lanes weight = lanes_max(lanes_splat(wetLevelSquared), lanes_splat(0.7f) * cross);
        lanes_store(written + base, in + (feedback - in) * weight);
    }
}
