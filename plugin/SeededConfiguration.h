#pragma once

#include <cstdint>

// The hidden configuration a seed selects: routing, ratios, modulators, filter
// mode, pitch lines, tremolo, and the coefficients and sources that map the
// user's controls onto the engine's smoothed controls.
//
// Filled only by drawSeededConfiguration, on the audio thread; independent of
// the sample rate. "Flags" are floats holding exactly 0 or 1, used as
// multipliers so that switching glides through the smoothed controls.
struct SeededConfiguration {
    float xModulationOn = 0.0f;           // flag: X is moved by a modulator
    int32_t xModulator = 0;               // modulator 0..5 that moves X
    float yModulationOn = 0.0f;           // flag: Y is moved by a modulator
    int32_t yModulator = 0;               // modulator 0..5 that moves Y
    bool macroSineShaping = false;        // macros pass through a sine shaper, not a clamp
    float modulatorPeriodMultiple = 0.0f; // modulator period in delay times
    bool mainLinesOn = false;             // the eight main lines reach the output
    float lineLengthRatio = 0.0f;         // ratio of the main-line length spread
    float lineCrossRouting = 0.0f;        // flag: crossed feedback and input routing
    int32_t lineModulator = 0;            // modulator 0..5 of the main-line delays
    bool engineOn = false;                // the diffusion engine reaches the output
    float tapSpacingRatio = 0.0f;         // spacing factor of the engine's tap delays
    float engineDiffusionOn = 0.0f;       // flag: the diffusion stages are active
    float tapLfoOn = 0.0f;                // flag: the tap delays are modulated
    float householderOn = 0.0f;           // flag: the taps are cross-mixed
    int32_t filterMode = 0;               // 0 off, 1 low-pass, 2 band-pass, 3 high-pass
    bool cutoffModulationOn = false;      // the cutoff position follows a modulator
    int32_t cutoffModulator = 0;          // modulator 0..5 of the cutoff position
    float pitchOn = 0.0f;                 // flag: the pitch lines are fed
    float pitchFeedFromMix = 0.0f;        // flag: fed from the mix rather than the input
    float pitchLfoOn = 0.0f;              // flag: the pitch read speed is modulated
    float pitchBaseSpeed[2] = {};         // base read speed of each channel's pitch line
    bool tremoloOn = false;               // each channel's input passes a tremolo
    int32_t tremoloModulator[2] = {};     // modulator 0..5 of each channel's tremolo
    float macroCoefficients[32] = {};     // four coefficients per macro, each in [0, 1]
    int32_t macroModulator[8] = {};       // modulator 0..5 of each macro
    int32_t sourceIndex[24] = {};         // which of the eight source values feeds slot j
    bool sourceInverted[24] = {};         // slot j uses one minus the value
};

// Seed index of a seed value: 1 for the lowest seed, never 0.
int32_t seedIndexOf(int32_t seed, int32_t lowestSeed) noexcept;

// Draws the whole configuration for a seed index from a PCG32 generator
// seeded with it on ostrane::pcg32_stream, in a fixed order of draws. Returns
// the number of generator outputs consumed (110 to 114).
int drawSeededConfiguration(int32_t seedIndex, SeededConfiguration& configuration) noexcept;
