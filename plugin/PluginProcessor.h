#pragma once

#include "ControlLayer.h"
#include "FeedFilters.h"
#include "LoopLimiter.h"
#include "SeededConfiguration.h"
#include "SeededFilter.h"

#include "ostrane/buffer_reader.h"
#include "ostrane/buffer_reader_bank.h"
#include "ostrane/delay_line.h"
#include "ostrane/delay_line_lanes.h"
#include "ostrane/memory.h"
#include "ostrane/sorvel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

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

    static constexpr int maxLevels = 48;
    const int numLevels = maxLevels; // floats in one level snapshot

    // Message thread: the newest published level snapshot, numLevels values
    // in control-slot order, to read outside the lock until the next call.
    // Under levelLock the two buffers are exchanged only when a block has
    // published since the last call (transport stopped, bypassed, suspended:
    // none has), since exchanging anyway would bring back the older snapshot.
    const float* takeLevelSnapshot() noexcept;

private:
    // DSP memory: one zeroed heap block per preparation, carved into every
    // delay line. Empty (and engine null) while unprepared.
    double preparedSampleRate = 0.0; // the rate the arena and filters were built for
    ostrane::Memory memory {};
    ostrane::Sorvel_Engine* engine = nullptr;    // diffusion engine inside the arena
    ostrane::Delay_Line* mainLines[8] = {};      // five seconds each, inside the arena
    ostrane::Delay_Line_Lanes mainRings {};      // lane k writes main line k and keeps its write index
    float lineOut[8] = {};                       // latest output of each main line
    ostrane::Buffer_Reader_Bank mainReaders {};  // lane k reads main line k
    ostrane::Delay_Line* pitchLines[2] = {};     // one pitch line per channel, inside the arena
    ostrane::Buffer_Reader pitchReaders[2] = {}; // one read head per pitch line
    float pitchOutputs[2] = {};                  // latest output of each pitch reader
    FeedFilters feedFilters;                     // DC blocker and anti-alias low-pass on each pitch feed
    LoopLimiter loopLimiter;                     // holds the pitch and tap loops below a blast
    SeededFilter svFilter;                       // the seeded filter's state and coefficients
    juce::LinearSmoothedValue<float> bypassGain; // 1 processed, 0 dry

    // States of the 43 smoothed controls in slot order; 43..47 stay 0.
    float smoothedControls[maxLevels] = {};
    float controlTargets[maxLevels] = {}; // this sample's target per slot; the configuration's set when drawn
    float controlOutputs[maxLevels] = {}; // this sample's output per slot, what the stages read

    // Level snapshot: once per block the audio thread, under a single try of
    // levelLock, fills *levelWriteBuffer and sets levelsPublished; the editor
    // takes it with takeLevelSnapshot and reads it outside the lock.
    float levelBuffers[2][maxLevels] = {};
    float* levelWriteBuffer = levelBuffers[0];
    float* levelReadBuffer = levelBuffers[1];
    bool levelsPublished = false; // *levelWriteBuffer holds a snapshot the editor has not taken
    juce::SpinLock levelLock;

    bool firstSample = false;          // the next processed sample sets the main-line lengths directly
    uint32_t sampleCounter = 0;        // samples processed since the last preparation; wraps
    int32_t currentSeedIndex = 0;      // seed index of the configuration in force; 0 matches no seed
    SeededConfiguration configuration; // drawn from the seed on the audio thread

    // Derived from the configuration when it is drawn, to spare per-sample work.
    bool sineModulatorUsed[2] = {};                   // modulators 0 and 1, the sines, are read by some control
    int32_t sourceTableIndex[SourceSlot::count] = {}; // source slot j reads entry j of the plain-or-inverted table
    float lastMakeupDecibels = std::numeric_limits<float>::quiet_NaN(); // makeup target cache:
    float lastMakeupGain = 0.0f;                                        // its gain only changes with it

    // What the main-line targets and the tap delays were last computed from;
    // NaN after a preparation, so the first sample always computes them.
    struct DelaySpreadInputs {
        float delaySamples, warp, lineRatio, tapRatio;
        bool operator==(const DelaySpreadInputs& o) const noexcept
        {
            return delaySamples == o.delaySamples && warp == o.warp && lineRatio == o.lineRatio
                && tapRatio == o.tapRatio;
        }
    };
    static constexpr float notComputed = std::numeric_limits<float>::quiet_NaN();
    DelaySpreadInputs spreadInputs { notComputed, notComputed, notComputed, notComputed };
    float mainLineTargets[8] = {};   // samples
    int32_t mainLineLengths[8] = {}; // each main line's delay before modulation, stepping toward its target

    void createParameters();

    // Preparation.
    bool buildArena(double sampleRate) noexcept;
    void designFeedFilters(double sampleRate);
    void freeArena() noexcept;
    bool isPrepared() const noexcept { return engine != nullptr; }

    // Block processing, in the order each block runs them.
    void drawConfiguration() noexcept;
    void deriveFromConfiguration() noexcept;
    void computeDelayTime(double bpm, BlockValues& block) noexcept;
    void renderSample(const BlockValues& block, SampleSignals& signals) noexcept;
    void applyTremoloAndBypass(const BlockValues& block, float g, SampleSignals& signals) const noexcept;
    void mixEngineAndLines(const BlockValues& block, SampleSignals& signals) const noexcept;
    void writeOutput(const BlockValues& block, float g, SampleSignals& signals) const noexcept;
    void publishLevels() noexcept;

    // Control layer.
    void readControlSources(const BlockValues& block, ControlSources& sources) const noexcept;
    void setConfigurationTargets() noexcept;
    void setSampleTargets(const ControlSources& sources) noexcept;
    void setLineModulationDepthTargets(float intensitySquared) noexcept;
    float smoothControl(int slot, float target, const BlockValues& block) noexcept;
    void smoothControls(const BlockValues& block) noexcept;
    void applyEngineAndFilterControls(const BlockValues& block) noexcept;
    float control(int slot) const noexcept { return controlOutputs[slot]; }

    // Main delay network.
    void updateDelaySpreads(const BlockValues& block, float warp) noexcept;
    void spreadDelays(const DelaySpreadInputs& inputs) noexcept;
    void updateMainLineLengths() noexcept;
    void runMainLines(const ControlSources& sources, SampleSignals& signals) noexcept;
    void setMainLineTargets(const ControlSources& sources, float* targets) const noexcept;
    void mixMainLineWrites(
        const float* outputs, float wetLevelSquared, const SampleSignals& signals, float* written) const noexcept;

    // Seeded filter and pitch lines.
    void runFilter(const BlockValues& block, SampleSignals& signals) noexcept;
    void runPitchLines(const float* filteredMix, const ControlSources& sources, const BlockValues& block,
        const SampleSignals& signals) noexcept;
    void runPitchLine(int channel, float speed, float filteredMix, const SampleSignals& signals) noexcept;

    // Tests read the engine's private state through this.
    friend struct ProcessorProbe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessor)
};

// One step of a control towards its target: a one-pole approach with a time
// constant of 0.1 s that hands out the target itself once within 0.1 % of it.
// The state keeps the last value it reached; a target of exactly 0 is never
// snapped to. smoothControls takes this step for every slot at once, in
// vector lanes and without branches; tests hold it to this form bit for bit.
inline float AudioPluginAudioProcessor::smoothControl(int slot, float target, const BlockValues& block) noexcept
{
    float& state = smoothedControls[slot];
    const float distance = std::abs(target - state);
    if (0.001f * std::abs(target) > distance)
        return target;
    const float step = distance / block.smoothingSpan;
    state = state < target ? state + step : state - step;
    return state;
}
