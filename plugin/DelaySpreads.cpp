#include "PluginProcessor.h"

// The seldom step of updateDelaySpreads, kept out of the per-sample render:
// the main-line targets and the tap delays for new inputs.
void AudioPluginAudioProcessor::spreadDelays(const DelaySpreadInputs& inputs) noexcept
{
    spreadInputs = inputs;

    ostrane::sorvel_engine_set_tap_delays(engine, inputs.delaySamples, inputs.warp, inputs.tapRatio);

    const float warpCubed = (inputs.warp * inputs.warp) * inputs.warp;
    const float ratio = inputs.lineRatio;
    mainLineTargets[0] = mainLineTargets[1] = mainLineTargets[2] = inputs.delaySamples;
    float power = 1.0f;
    for (int k = 3; k < 8; ++k) {
        power = power * ratio;
        mainLineTargets[k] = inputs.delaySamples / ((power - 1.0f) * warpCubed + 1.0f);
    }
}
