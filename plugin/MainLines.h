#pragma once

// The main delay network's per-sample steps: their lengths, their heads'
// targets, their reads and writes. Included by ProcessorBlock.cpp alone, so
// that the per-sample render sees these steps whole and inlines them rather
// than calling across files each sample.

#include "PluginProcessor.h"

#include "ChannelPair.h"
#include "ostrane/simd.h"

#include <algorithm>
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
// towards its target and, once there, alternates around it. With SSE2 four
// lines at once, lane by lane the scalar step.
inline void AudioPluginAudioProcessor::updateMainLineLengths() noexcept
{
    int32_t* length = mainLineLengths;
    if (firstSample) {
        for (int k = 0; k < 8; ++k)
            length[k] = static_cast<int32_t>(mainLineTargets[k]);
        return;
    }
#if OSTRANE_SSE2
    for (int base = 0; base < 8; base += 4) {
        auto* lanes = reinterpret_cast<__m128i*>(length + base);
        const __m128i current = _mm_loadu_si128(lanes);
        // All ones where the target lies above the length.
        const __m128i above
            = _mm_castps_si128(_mm_cmpgt_ps(_mm_loadu_ps(mainLineTargets + base), _mm_cvtepi32_ps(current)));
        // length - 1, and 2 more where the target lies above
        _mm_storeu_si128(lanes, _mm_sub_epi32(_mm_add_epi32(current, _mm_set1_epi32(-1)), _mm_add_epi32(above, above)));
    }
#else
    for (int k = 0; k < 8; ++k)
        length[k] += mainLineTargets[k] > static_cast<float>(length[k]) ? 1 : -1;
#endif
}

OSTRANE_FORCE_INLINE void AudioPluginAudioProcessor::runMainLines(
    const ControlSources& s, SampleSignals& signals) noexcept
{
    const float wetLevel = control(ControlSlot::lineWetLevel);
    const float wetLevelSquared = wetLevel * wetLevel;

    // A line's read depends on nothing written this sample (it reads before
    // its own write), so the eight heads read side by side first.
    float targets[8];
    setMainLineTargets(s, targets);
    const int32_t* writers = mainRings.write_index;
    float speeds[8];
    float outputs[8];
    ostrane::buffer_reader_bank_tracking_speeds(&mainReaders, writers, targets, speeds);
    ostrane::buffer_reader_bank_process(&mainReaders, speeds, writers, outputs);

    float written[8];
    mixMainLineWrites(outputs, wetLevelSquared, signals, written);
    for (int k = 0; k < 8; ++k)
        lineOut[k] = outputs[k];
    ostrane::delay_line_lanes_write(&mainRings, written);

    // Channel k sums lines k, k + 2, k + 4 and k + 6, in that order.
    const float q = wetLevelSquared * control(ControlSlot::lineMix);
#if OSTRANE_SSE2
    // Both channels at once: lines 2i and 2i + 1 sit side by side.
    __m128 sum = _mm_setzero_ps();
    for (int line = 0; line < 8; line += 2)
        sum = _mm_add_ps(sum, _mm_mul_ps(loadChannelPair(lineOut + line), _mm_set1_ps(q)));
    storeChannelPair(signals.lineWet, sum);
#else
    for (int channel = 0; channel < 2; ++channel) {
        float sum = 0.0f;
        for (int line = channel; line < 8; line += 2)
            sum = sum + lineOut[line] * q;
        signals.lineWet[channel] = sum;
    }
#endif
}

// Each line's target delay: its length moved by its modulation depth, held
// within 1 .. the line's size. With SSE2 four lines at once, lane by lane the
// scalar arithmetic.
inline void AudioPluginAudioProcessor::setMainLineTargets(const ControlSources& s, float* targets) const noexcept
{
    const float modulator = s.modulatorValue[configuration.lineModulator];
#if OSTRANE_SSE2
    for (int base = 0; base < 8; base += 4) {
        // lineModDepth[k] sits in the even slots from lineModDepth0 on.
        const float* depthSlots = controlOutputs + ControlSlot::lineModDepth0 + 2 * base;
        const __m128 depth
            = _mm_shuffle_ps(_mm_loadu_ps(depthSlots), _mm_loadu_ps(depthSlots + 4), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 length
            = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mainLineLengths + base)));
        const __m128 modulated = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(depth, _mm_set1_ps(modulator)),
                                                _mm_loadu_ps(s.sourceValue + SourceSlot::lineModulation0 + base)),
            length);
        const __m128 size = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mainReaders.size + base)));
        // modulated < 1 ? 1 : (size < modulated ? size : modulated)
        const __m128 below = _mm_cmplt_ps(modulated, _mm_set1_ps(1.0f));
        const __m128 held = _mm_min_ps(size, modulated);
        _mm_storeu_ps(targets + base, _mm_or_ps(_mm_and_ps(below, _mm_set1_ps(1.0f)), _mm_andnot_ps(below, held)));
    }
#else
    for (int k = 0; k < 8; ++k) {
        const float length = static_cast<float>(mainLineLengths[k]);
        const float modulated
            = control(ControlSlot::lineModDepth0 + 2 * k) * modulator * s.sourceValue[SourceSlot::lineModulation0 + k]
            + length;
        const float size = static_cast<float>(mainReaders.size[k]);
        targets[k] = modulated < 1.0f ? 1.0f : (size < modulated ? size : modulated);
    }
#endif
}

// What each line writes this sample: its input and its feedback, both chosen
// between the straight and the crossed routing by lineFeedback, blended by
// the larger of 0.7 × lineFeedback and the squared wet level. With SSE2 four
// lines at once, lane by lane the scalar arithmetic. Inlined into
// runMainLines, so that what it computes reaches the lines' writes without a
// call between.
OSTRANE_FORCE_INLINE void AudioPluginAudioProcessor::mixMainLineWrites(
    const float* outputs, float wetLevelSquared, const SampleSignals& signals, float* written) const noexcept
{
    const float in0 = signals.channelIn[0];
    const float in1 = signals.channelIn[1];
    const float sum = (in0 + in1) * 0.5f;
#if OSTRANE_SSE2
    // Both routes' entries gathered by shuffles, four lines a vector, from the
    // previous outputs p and this sample's n:
    //   straight: lines 0-3 p0 p1 p6 p3, lines 4-7 p4 p7 n2 n5
    //   crossed:  lines 0-3 p1 n0 p5 n2, lines 4-7 p7 n4 n3 n6
    // The asserts hold this table to the routes; the shuffles below build it.
    static_assert(routeReads(straightRoute, { 0, 1, 6, 3, 4, 7, 8 + 2, 8 + 5 }));
    static_assert(routeReads(crossRoute, { 1, 8 + 0, 5, 8 + 2, 7, 8 + 4, 8 + 3, 8 + 6 }));
    const __m128 p03 = _mm_loadu_ps(lineOut);
    const __m128 p47 = _mm_loadu_ps(lineOut + 4);
    const __m128 n03 = _mm_loadu_ps(outputs);
    const __m128 n47 = _mm_loadu_ps(outputs + 4);
    // { a, b, c, d } from x = { a, .., c, .. } and y = { b, .., d, .. }: the
    // crossed route's lanes alternate between two sources.
    const auto alternate = [](__m128 x, __m128 y) {
        const __m128 acbd = _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0));
        return _mm_shuffle_ps(acbd, acbd, _MM_SHUFFLE(3, 1, 2, 0));
    };
    const __m128 straights[2] = {
        _mm_shuffle_ps(p03, _mm_shuffle_ps(p47, p03, _MM_SHUFFLE(3, 3, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0)),
        _mm_shuffle_ps(p47, _mm_shuffle_ps(n03, n47, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0)),
    };
    const __m128 crosses[2] = {
        alternate(_mm_shuffle_ps(p03, p47, _MM_SHUFFLE(1, 1, 1, 1)), n03),
        alternate(_mm_shuffle_ps(p47, n03, _MM_SHUFFLE(3, 3, 3, 3)), n47),
    };
    for (int base = 0; base < 8; base += 4) {
        // lineFeedback[k] sits in the odd slots from lineFeedback0 on.
        const float* crossSlots = controlOutputs + ControlSlot::lineFeedback0 + 2 * base;
        const __m128 cross
            = _mm_shuffle_ps(_mm_loadu_ps(crossSlots), _mm_loadu_ps(crossSlots + 4), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 straight = straights[base / 4];
        const __m128 feedback = _mm_add_ps(straight, _mm_mul_ps(_mm_sub_ps(crosses[base / 4], straight), cross));

        // Even lines take channel 0 or half the channel sum, odd lines channel 1 or nothing.
        const __m128 own = _mm_setr_ps(in0, in1, in0, in1);
        const __m128 alternative = _mm_setr_ps(sum, 0.0f, sum, 0.0f);
        const __m128 in = _mm_add_ps(own, _mm_mul_ps(_mm_sub_ps(alternative, own), cross));
        // std::max(0.7 × cross, level): the level only where it is greater.
        const __m128 weight = _mm_max_ps(_mm_set1_ps(wetLevelSquared), _mm_mul_ps(_mm_set1_ps(0.7f), cross));
        _mm_storeu_ps(written + base, _mm_add_ps(in, _mm_mul_ps(_mm_sub_ps(feedback, in), weight)));
    }
#else
    // Entry i of the previous outputs followed by this sample's, read in
    // place rather than copied into one array.
    const auto entry = [this, outputs](int i) { return i < 8 ? lineOut[i] : outputs[i - 8]; };
    for (int k = 0; k < 8; ++k) {
        const float cross = control(ControlSlot::lineFeedback0 + 2 * k);
        const float straight = entry(feedbackEntry(straightRoute, k));
        const float feedback = straight + (entry(feedbackEntry(crossRoute, k)) - straight) * cross;
        const float own = k % 2 == 0 ? in0 : in1;
        const float alternative = k % 2 == 0 ? sum : 0.0f;
        const float in = own + (alternative - own) * cross;
        const float weight = std::max(0.7f * cross, wetLevelSquared);
        written[k] = in + (feedback - in) * weight;
    }
#endif
}
