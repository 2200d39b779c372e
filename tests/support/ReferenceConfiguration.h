#pragma once

#include <cstdint>

// The hidden configuration a seed selects, drawn the plain way for the
// reference engine. Flags are floats holding exactly 0 or 1 because the
// controls multiply by them; indices pick one of the six modulators (or one
// of the eight source values).
struct ReferenceConfiguration {
    float xModulationOn = 0.0f;        // X is moved by a modulator
    int32_t xModulator = 0;            // 0..5
    float yModulationOn = 0.0f;        // Y is moved by a modulator
    int32_t yModulator = 0;            // 0..5
    bool macroSineShaping = false;     // macros pass a sine shaper instead of a clamp
    float modulatorPeriodMultiple = 0; // modulator period in delay times
    bool mainLinesOn = false;          // main lines reach the output
    float lineLengthRatio = 0.0f;      // spread ratio of the main-line lengths
    float lineCrossRouting = 0.0f;     // flag: crossed feedback and input routing
    int32_t lineModulator = 0;         // 0..5, moves the main-line delays
    bool engineOn = false;             // diffusion engine reaches the output
    float tapSpacingRatio = 0.0f;      // spacing factor of the tap delays
    float engineDiffusionOn = 0.0f;    // flag: diffusion stages active
    float tapLfoOn = 0.0f;             // flag: tap delays modulated
    float householderOn = 0.0f;        // flag: taps cross-mixed
    int32_t filterMode = 0;            // 0 off, 1 low-pass, 2 band-pass, 3 high-pass
    bool cutoffModulationOn = false;   // cutoff position follows a modulator
    int32_t cutoffModulator = 0;       // 0..5
    float pitchOn = 0.0f;              // flag: pitch lines fed
    float pitchFeedFromMix = 0.0f;     // flag: pitch lines fed from the mix, not the input
    float pitchLfoOn = 0.0f;           // flag: pitch read speed modulated
    float pitchBaseSpeed[2] = {};      // per channel, from -2 .. 2
    bool tremoloOn = false;            // input tremolo per channel
    int32_t tremoloModulator[2] = {};  // 0..5 per channel
    float macroCoefficients[32] = {};  // four per macro, each 0..1
    int32_t macroModulator[8] = {};    // 0..5 per macro
    int32_t sourceIndex[24] = {};      // 0..7: which source value feeds slot j
    bool sourceInverted[24] = {};      // slot j uses one minus the value
    int32_t outputsConsumed = 0;       // generator outputs the draw took (110 .. 114)
};

// Draws the configuration of a seed index (seed + 8388609, never 0). The
// sequence of draws is fixed: one draw more or less shifts every later value.
ReferenceConfiguration drawReferenceConfiguration(int32_t seedIndex);
