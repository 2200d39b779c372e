#include "PluginProcessor.h"

#include "PluginEditor.h"

#include <limits>

AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    createParameters();
}

const juce::String AudioPluginAudioProcessor::getName() const
{
    return "ZV_Sorvel";
}

// Infinite, because no finite length covers every setting: hosts then keep
// processing after the input stops (the VST3 wrapper reports kInfiniteTail).
// bench/tail_length.cpp measures it: a tenth of a second of noise into
// intensity, animate and wet at 1, the longest free (2 s) and synced (5 s)
// delays, warp 0 and 1 and the pad in the middle and at its corners, over
// seeds with every section on, then silence until the output stays below
// -100 dBFS. With the pad where a seed sets the main lines' wet level to 1 the
// lines write back exactly what they read, so what they hold sounds for good:
// cases moved there after the burst still sound near 0 dBFS after 300 s.
// Settings whose pitch loop gains more than it loses do not decay either: the
// loops' limiter holds them as a steady drone. Many other cases take minutes.
double AudioPluginAudioProcessor::getTailLengthSeconds() const
{
    return std::numeric_limits<double>::infinity();
}

bool AudioPluginAudioProcessor::acceptsMidi() const
{
    return false;
}

bool AudioPluginAudioProcessor::producesMidi() const
{
    return false;
}

bool AudioPluginAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor()
{
    return new AudioPluginAudioProcessorEditor(*this);
}

bool AudioPluginAudioProcessor::hasEditor() const
{
    return true;
}

int AudioPluginAudioProcessor::getNumPrograms()
{
    return 1;
}

int AudioPluginAudioProcessor::getCurrentProgram()
{
    return 0;
}

void AudioPluginAudioProcessor::setCurrentProgram(int) { }

const juce::String AudioPluginAudioProcessor::getProgramName(int index)
{
    return "Program " + juce::String(index);
}

void AudioPluginAudioProcessor::changeProgramName(int, const juce::String&) { }

bool AudioPluginAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::disabled() && output != juce::AudioChannelSet::mono()
        && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

// The framework's wrappers call this to create each plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioPluginAudioProcessor();
}
