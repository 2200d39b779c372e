#include "AudioThreadMonitor.h"
#include "ProcessingHelpers.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

// processBlock must never allocate, free or wait: every call is measured on
// the thread that makes it, through changes of seed, tempo, sync and bypass,
// a state restored from another thread between blocks and a block that ends
// while the editor holds the level lock.
namespace {

using namespace testing_support;

constexpr int maxBlockSize = 512;
constexpr int blockCount = 300;

// Hosts hand over blocks of any size up to the prepared one, empty ones too.
constexpr int blockSizes[] = { 512, 128, 1, 0, 333, 512, 64 };

// What happens before block n of a run.
enum Event : int {
    changeSeed = 40,
    syncToTempo = 80,
    changeTempo = 110,
    bypassOn = 140,
    bypassOff = 200,
    restoreState = 240,
    levelLockHeld = 270,
};

struct Scenario {
    const char* name;
    double sampleRate;
    int channels;
    bool everySectionOn; // the first seed with every section heard, else `seed`
    int32_t seed;
};

const Scenario scenarios[] = {
    { "EverySectionOnStereo44k", 44100.0, 2, true, 0 },
    { "EverySectionOnMono96k", 96000.0, 1, true, 0 },
    { "DefaultSeedStereo96k", 96000.0, 2, false, 0 },
    { "Seed12345Mono44k", 44100.0, 1, false, 12345 },
    { "LowestSeedStereo44k", 44100.0, 2, false, -8388608 },
    { "HighestSeedMono96k", 96000.0, 1, false, 8388608 },
};

// A state with every parameter moved, made by another instance.
juce::MemoryBlock restoredState(int32_t seed)
{
    AudioPluginAudioProcessor source;
    *source.seedParameter = seed;
    *source.xParameter = 0.8f;
    *source.yParameter = 0.15f;
    *source.wetParameter = 0.7f;
    *source.animateParameter = 1.0f;
    *source.intensityParameter = 1.0f;
    *source.delayIsSyncedParameter = false;
    *source.delaySecondsParameter = 1.3f;
    *source.delayNoteDurationParameter = 4;
    *source.delayTimeWarpParameter = 0.9f;
    *source.makeupGainDecibelsParameter = 6.0f;
    juce::MemoryBlock state;
    source.getStateInformation(state);
    return state;
}

void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

// Holds the level lock for a while on another thread, as the editor's paint
// does for its pointer exchange, so that a block ends while it is busy.
class LevelLockHolder
{
public:
    explicit LevelLockHolder(juce::SpinLock& lockToHold)
        : lock(lockToHold), holder([this] {
              const juce::SpinLock::ScopedLockType hold(lock);
              held = true;
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
          })
    {
        while (! held)
            std::this_thread::yield();
    }

    ~LevelLockHolder() { holder.join(); }

private:
    juce::SpinLock& lock;
    std::atomic<bool> held { false };
    std::thread holder;
};

class ProcessorAudioThread : public ::testing::TestWithParam<Scenario>
{
};

} // namespace

TEST_P(ProcessorAudioThread, NeverAllocatesFreesOrWaits)
{
    const Scenario& scenario = GetParam();
    const int32_t seed = scenario.everySectionOn ? findSeed(everySectionOn) : scenario.seed;
    const auto state = restoredState(seed == 8388608 ? seed - 7 : seed + 7);

    AudioPluginAudioProcessor processor;
    *processor.seedParameter = seed;
    *processor.animateParameter = 0.9f;
    *processor.intensityParameter = 0.9f;
    *processor.delayNoteDurationParameter = 20;
    TempoPlayHead tempo120(120.0);
    TempoPlayHead tempo97(97.3);
    processor.setPlayHead(&tempo120);
    prepare(processor, scenario.sampleRate, maxBlockSize, scenario.channels);

    const auto noise = noiseWithImpulses(scenario.channels, blockCount * maxBlockSize);
    juce::AudioBuffer<float> buffer(scenario.channels, maxBlockSize);
    juce::MidiBuffer midi;

    realtime::CallCounts counts;
    int firstOffendingBlock = -1;
    for (int n = 0; n < blockCount; ++n) {
        switch (n) {
        case changeSeed:
            *processor.seedParameter = seed == 8388608 ? seed - 1 : seed + 1;
            break;
        case syncToTempo:
            *processor.delayIsSyncedParameter = true;
            break;
        case changeTempo:
            processor.setPlayHead(&tempo97);
            break;
        case bypassOn:
            *processor.bypassParameter = true;
            break;
        case bypassOff:
            *processor.bypassParameter = false;
            break;
        case restoreState:
            std::thread([&] {
                processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
            }).join();
            break;
        default:
            break;
        }

        const int size = blockSizes[static_cast<size_t>(n) % std::size(blockSizes)];
        for (int channel = 0; channel < scenario.channels; ++channel)
            buffer.copyFrom(channel, 0, noise, channel, n * maxBlockSize, maxBlockSize);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), scenario.channels, 0, size);

        std::optional<LevelLockHolder> editorPainting;
        if (n == levelLockHeld)
            editorPainting.emplace(ProcessorProbe(processor).levelLock());

        const long before = counts.total();
        {
            realtime::ScopedMeasurement measurement(counts);
            processor.processBlock(block, midi);
        }
        if (firstOffendingBlock < 0 && counts.total() != before)
            firstOffendingBlock = n;
    }

    EXPECT_EQ(counts.total(), 0) << "first in block " << firstOffendingBlock << "; " << counts.describe();

    // The run ends out of bypass, with the engine's output in the last block.
    const int lastSize = blockSizes[(blockCount - 1) % std::size(blockSizes)];
    const juce::AudioBuffer<float> lastInput(const_cast<float* const*>(noise.getArrayOfReadPointers()),
        scenario.channels, (blockCount - 1) * maxBlockSize, lastSize);
    juce::AudioBuffer<float> lastOutput(buffer.getArrayOfWritePointers(), scenario.channels, 0, lastSize);
    EXPECT_NE(firstDifference(lastOutput, lastInput), -1);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ProcessorAudioThread, ::testing::ValuesIn(scenarios),
    [](const ::testing::TestParamInfo<Scenario>& scenario) { return std::string(scenario.param.name); });
