#include "PluginProcessor.h"

#include "ostrane/tempo.h"

namespace {

// Every parameter's ID carries version hint 1: Audio Unit hosts order
// parameters by it, and with one hint for all the order is the host order.
juce::ParameterID makeID(const char* id)
{
    return { id, 1 };
}

juce::StringArray noteDurationChoices()
{
    return juce::StringArray(ostrane::tempo::get_note_duration_strings(), ostrane::tempo::note_count);
}

} // namespace

// Creates the twelve parameters in host order; each is registered before the
// next exists, so its host index is its place in this list.
void AudioPluginAudioProcessor::createParameters()
{
    const auto plainFloat = [this](const char* id, const char* name) {
        auto* parameter = new juce::AudioParameterFloat(makeID(id), name, 0.0f, 1.0f, 0.5f);
        addParameter(parameter);
        return parameter;
    };

    bypassParameter = new juce::AudioParameterBool(makeID("bypass"), "Bypass", false);
    addParameter(bypassParameter);

    seedParameter = new juce::AudioParameterInt(makeID("seed"), "Seed", -8388608, 8388608, 0);
    addParameter(seedParameter);

    xParameter = plainFloat("x", "X");
    yParameter = plainFloat("y", "Y");
    wetParameter = plainFloat("wet", "Wet");
    animateParameter = plainFloat("animate", "Animate");
    intensityParameter = plainFloat("intensity", "Intensity");

    delayIsSyncedParameter = new juce::AudioParameterBool(makeID("delay_is_synced"), "Delay Sync", false);
    addParameter(delayIsSyncedParameter);

    // Skewed so that the middle of the knob is a quarter of a second.
    juce::NormalisableRange<float> secondsRange(0.01f, 2.0f, 0.0001f);
    secondsRange.setSkewForCentre(0.25f);
    delaySecondsParameter = new juce::AudioParameterFloat(makeID("delay_seconds"), "Delay Time", secondsRange, 0.25f);
    addParameter(delaySecondsParameter);

    const auto choices = noteDurationChoices();
    const int defaultNote = choices.indexOf(ostrane::tempo::get_note_duration_strings()[15]);
    delayNoteDurationParameter
        = new juce::AudioParameterChoice(makeID("delay_note_duration"), "Delay Tempo", choices, defaultNote);
    addParameter(delayNoteDurationParameter);

    delayTimeWarpParameter = plainFloat("delay_time_warp", "Warp");

    // Symmetric skew about 0 dB: a quarter turn either side is 6 dB.
    const juce::NormalisableRange<float> makeupRange(-24.0f, 24.0f, 0.01f, 0.5f, true);
    makeupGainDecibelsParameter
        = new juce::AudioParameterFloat(makeID("makeup_gain_decibels"), "Makeup", makeupRange, 0.0f);
    addParameter(makeupGainDecibelsParameter);
}
