#pragma once

#include <cstdint>

// Values the control layer hands between the stages of one sample. They live
// on the audio thread's stack for one sample (or one block) only.

// Slots of the smoothed controls: the index of each in the smoother states and
// in the level snapshot. The cutoff position and the lower cutoff bound sit in
// slots 10 and 12, so the eleventh level bar shows the cutoff position.
namespace ControlSlot {
enum : int {
    tapFeedbackGain = 0,
    diffusionMix = 1,
    householderAmount = 2,
    tapLfoRate = 3,
    tapLfoDepth = 4,
    pitchLfoDepth = 5,
    pitchLfoRate = 6,
    pitchGain = 7,
    tremoloGain0 = 8, // channel ch at tremoloGain0 + ch
    cutoffPosition = 10,
    cutoffHigh = 11,
    cutoffLow = 12,
    resonance = 13,
    lineWetLevel = 14,
    lineFeedback0 = 15, // main line k at lineFeedback0 + 2k
    lineModDepth0 = 16, // main line k at lineModDepth0 + 2k
    lineMix = 31,
    filterWet = 32,
    lowpassWeight = 33,
    bandpassWeight = 34,
    highpassWeight = 35,
    engineMix = 36,
    makeupGain = 37,
    wetAmount = 38,
    pitchSpeed0 = 39, // channel ch at pitchSpeed0 + 2ch
    pitchFeed0 = 40,  // channel ch at pitchFeed0 + 2ch
    count = 43,
};
} // namespace ControlSlot

// Fixed for one block. The rate and the modulator period are set through the
// setters below, the one place that derives the other fields from them.
struct BlockValues {
    int channels = 0;        // processed channels, 1 or 2
    double sampleRate = 0.0; // the processor's rate
    float sampleRateFloat = 0.0f;
    float smoothingSpan = 0.0f;   // 0.1 × the float rate: samples per unit of smoother step
    float delaySamples = 1.0f;    // delay time in samples, 1 to 5 × the rate
    uint32_t modulatorPeriod = 4; // samples per modulator cycle, at least 4
    float modulatorPeriodFloat = 4.0f;
    uint32_t halfPeriod = 2;

    void setSampleRate(double rate) noexcept
    {
        sampleRate = rate;
        sampleRateFloat = static_cast<float>(rate);
        smoothingSpan = 0.1f * sampleRateFloat;
    }

    void setModulatorPeriod(uint32_t period) noexcept
    {
        modulatorPeriod = period;
        modulatorPeriodFloat = static_cast<float>(period);
        halfPeriod = period / 2;
    }
};

// Source slots: the configuration draws which of the eight source values,
// plain or inverted, each slot reads. Slots 0 to 10 drive one control each;
// main line k's modulation reads slot lineModulation0 + k. The configuration
// draws more slots than the controls read.
namespace SourceSlot {
enum : int {
    lineModulation0 = 11, // main line k at lineModulation0 + k
    count = 19,           // slots read
};
} // namespace SourceSlot

// The parameters and modulation sources of one sample. readControlSources
// sets every field; the record has no initial values of its own, so that the
// sample loop does not clear it first each sample.
struct ControlSources {
    float animate;
    float intensity;
    float intensitySquared;
    float intensityFourth;
    float x;
    float y;
    float warp;
    float wet;
    float makeupDecibels;
    float modulatorValue[6]; // already scaled by animate
    float xModulated;
    float yModulated;
    float macroValue[3];
    float sourceValue[SourceSlot::count];
};

// The signals one sample hands from stage to stage, per channel.
struct SampleSignals {
    float input[2] = {};       // the host's sample, before this sample's output is written
    float engineInput[2] = {}; // the host's sample, or 0 when it is not finite
    float channelIn[2] = {};   // input after tremolo and bypass gain; 0 for an unprocessed channel
    float lineWet[2] = {};
    float filterOut[2] = {};
    float engineOut[2] = {};
    float mixOut[2] = {};
    float output[2] = {}; // what is written back to the host's buffer
};
