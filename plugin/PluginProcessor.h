#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The plug-in's audio processor: one per plug-in instance. The format wrapper
// creates it on the message thread, prepares it, calls processBlock on the
// host's audio thread and destroys it after its editor.
class AudioPluginAudioProcessor : public juce::AudioProcessor
{
public:
    AudioPluginAudioProcessor();
    ~AudioPluginAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Every parameter of the processor that is a ranged parameter, in host order.
    juce::Array<juce::RangedAudioParameter*> getRangedParameters() const;

    // Parameter objects, owned by the base class. The editor attaches to all
    // but bypassParameter.
    juce::AudioParameterBool* bypassParameter = nullptr;
    juce::AudioParameterInt* seedParameter = nullptr;
    juce::AudioParameterFloat* xParameter = nullptr;
    juce::AudioParameterFloat* yParameter = nullptr;
    juce::AudioParameterFloat* animateParameter = nullptr;
    juce::AudioParameterFloat* intensityParameter = nullptr;
    juce::AudioParameterFloat* makeupGainDecibelsParameter = nullptr;
    juce::AudioParameterFloat* wetParameter = nullptr;
    juce::AudioParameterBool* delayIsSyncedParameter = nullptr;
    juce::AudioParameterFloat* delaySecondsParameter = nullptr;
    juce::AudioParameterChoice* delayNoteDurationParameter = nullptr;
    juce::AudioParameterFloat* delayTimeWarpParameter = nullptr;

    // Effective delay time as a 0..1 position on the visible delay knob's
    // range. Stored once per block by the audio thread, read by the editor's
    // timer without a lock.
    std::atomic<float> delayDisplayValue { 0.0f };

    // Level snapshot: the audio thread fills *levelWriteBuffer under a single
    // try of levelLock; the editor swaps the two pointers under the lock and
    // reads *levelReadBuffer outside it.
    static constexpr int maxLevels = 48;
    const int numLevels = maxLevels;
    float levelBuffers[2][maxLevels] = {};
    float* levelWriteBuffer = levelBuffers[0];
    float* levelReadBuffer = levelBuffers[1];
    juce::SpinLock levelLock;

private:
    void createParameters();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessor)
};
