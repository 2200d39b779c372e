#pragma once

#include "PluginProcessor.h"

// The processor's private engine state, opened to tests. Most of it is handed
// out read-only; the seeded filter, the bypass ramp, the smoothed controls
// and their targets, a pitch output, the loops' limiter and the sample
// counter come as mutable references, which tests write through to set up a
// case (a cutoff stored at another rate, a counter about to wrap, levels for
// the editor to show, a limiter held from the start). The level snapshot
// itself is read from outside, through takeLevelSnapshot.
struct ProcessorProbe {
    explicit ProcessorProbe(AudioPluginAudioProcessor& p) : processor(p) { }

    AudioPluginAudioProcessor& processor;

    const ostrane::Memory& memory() const { return processor.memory; }
    const ostrane::Sorvel_Engine* engine() const { return processor.engine; }
    const ostrane::Delay_Line& mainLine(int k) const { return *processor.mainLines[k]; }
    int32_t mainWriteIndex(int k) const { return processor.mainRings.write_index[k]; }
    int32_t mainLineLength(int k) const { return processor.mainLineLengths[k]; }
    ostrane::Buffer_Reader mainReader(int k) const
    {
        return ostrane::buffer_reader_bank_lane(&processor.mainReaders, k);
    }
    const ostrane::Delay_Line& pitchLine(int k) const { return *processor.pitchLines[k]; }
    const ostrane::Buffer_Reader& pitchReader(int k) const { return processor.pitchReaders[k]; }
    const FeedFilters& feedFilters() const { return processor.feedFilters; }
    SeededFilter& filter() const { return processor.svFilter; }
    juce::LinearSmoothedValue<float>& bypassGain() const { return processor.bypassGain; }
    float* smoothedControls() const { return processor.smoothedControls; }
    float lineOut(int k) const { return processor.lineOut[k]; }
    float& pitchOutput(int ch) const { return processor.pitchOutputs[ch]; }
    LoopLimiter& loopLimiter() const { return processor.loopLimiter; }
    bool firstSample() const { return processor.firstSample; }
    uint32_t& sampleCounter() const { return processor.sampleCounter; }
    int32_t currentSeedIndex() const { return processor.currentSeedIndex; }
    const SeededConfiguration& configuration() const { return processor.configuration; }

    ControlSources controlSources(const BlockValues& block) const
    {
        ControlSources sources;
        processor.readControlSources(block, sources);
        return sources;
    }
    float smoothControl(int slot, float target, const BlockValues& block) const
    {
        return processor.smoothControl(slot, target, block);
    }
    float* controlTargets() const { return processor.controlTargets; }
    const float* controlOutputs() const { return processor.controlOutputs; }
    void smoothControls(const BlockValues& block) const { processor.smoothControls(block); }

    // What the end of a block publishes: the smoothed controls, as the level
    // snapshot, unless the lock is held.
    void publishLevels() const { processor.publishLevels(); }
    // Held by the editor while it takes a snapshot; a test holds it to meet a
    // block that ends meanwhile.
    juce::SpinLock& levelLock() const { return processor.levelLock; }
};
