#pragma once

#include <memory>
#include <optional>

// The real values of the twelve parameters for one block, exactly as the
// processor's parameter objects hold them (switches 0 or 1, seed and note
// index as whole numbers). The reference interprets them itself: a switch is
// on from 0.5, integer values are rounded.
struct EngineParameters {
    float bypass = 0.0f;
    float seed = 0.0f;
    float x = 0.5f;
    float y = 0.5f;
    float wet = 0.5f;
    float animate = 0.5f;
    float intensity = 0.5f;
    float delayIsSynced = 0.0f;
    float delaySeconds = 0.25f;
    float delayNoteDuration = 15.0f;
    float delayTimeWarp = 0.5f;
    float makeupGainDecibels = 0.0f;
};

struct ReferenceEngineState;

// A second, deliberately plain rendering of the whole audio engine, written to
// check the processor sample for sample: one state record, one function per
// stage, every formula with the order of operations the processor must keep,
// nothing optimised. It runs none of the DSP library's audio code: the
// diffusion engine and every read head (main lines, pitch lines, taps) are the
// tests' plain ones from reference_diffusion_engine.h and reference_reader.h;
// only the tempo's note lengths and sample counts come from the library. Test
// code only; it allocates freely in prepare and never in processBlock.
class ReferenceEngine
{
public:
    ReferenceEngine();
    ~ReferenceEngine();

    // Rebuilds all delay memory and filter state for a sample rate, keeping
    // what the processor keeps across preparations (configuration, smoothed
    // controls, line and pitch outputs, applied cutoff, bypass target).
    void prepare(double sampleRate);

    // Renders one block in place. numChannels is the number of processed
    // channels, 1 or 2; hostBpm is the play head's tempo, empty when the host
    // gives none.
    void processBlock(float* const* channels, int numChannels, int numSamples, const EngineParameters& parameters,
        std::optional<double> hostBpm);

    float getDelayDisplayValue() const;
    // The 48 floats published at the end of the last block that published.
    const float* getLevelSnapshot() const;

private:
    std::unique_ptr<ReferenceEngineState> state;
};
