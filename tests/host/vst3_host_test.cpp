/*
 * Covers the description read from the bundle, each parameter's name, host ID and default, the
 * accepted bus layouts, and state carried between two instances. It also checks the editor's size,
 * tail and latency, and audio through processing and bypass. Every test except the description
 * test creates its instance through load, whose null result fails the test.
 */
#include "BusLayouts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

// Loads the built VST3 bundle through the framework's VST3 hosting and checks
// what a host sees of it.
namespace {

using Set = juce::AudioChannelSet;
using testing_support::busesLayout;

class HostedPlugin : public ::testing::Test
{
protected:
    // Returns nullptr unless the bundle yields exactly one type, so callers only check the
    // pointer; the creation error text is discarded.
    static std::unique_ptr<juce::AudioPluginInstance> load(double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, SORVEL_VST3_BUNDLE);
        if (types.size() != 1)
            return nullptr;
        juce::String error;
        return format.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
    }
};

// One expected host-side parameter: its display name, its host ID as text and the normalised value
// it starts at.
struct HostedParameterRow {
    const char* name;
    const char* hostID;
    float normalisedDefault;
};

// Host IDs are the framework's 31-bit hash of each parameter's string ID.
const HostedParameterRow hostedParameters[] = {
    { "Bypass", "773352680", 0.0f },
    { "Seed", "3526257", 0.5f },
    { "X", "120", 0.5f },
    { "Y", "121", 0.5f },
    { "Wet", "117606", 0.5f },
    { "Animate", "1290547937", 0.5f },
    { "Intensity", "499324979", 0.5f },
    { "Delay Sync", "770213235", 0.0f },
    { "Delay Time", "719943619", 0.5f },
    { "Delay Tempo", "1738918277", 0.5f },
    { "Warp", "1230413054", 0.5f },
    { "Makeup", "1407511099", 0.5f },
};

} // namespace

TEST_F(HostedPlugin, DescribesItselfAsAStereoEffect)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, SORVEL_VST3_BUNDLE);
    ASSERT_EQ(types.size(), 1);
    const auto& description = *types[0];
    EXPECT_EQ(description.name, "ZV_Sorvel");
    EXPECT_EQ(description.version, "1.1.0");
    EXPECT_EQ(description.category, "Fx");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);
}

TEST_F(HostedPlugin, ExposesTwelveParametersInOrderThenTheWrappersBypass)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    const auto& parameters = plugin->getParameters();
    // The twelve plug-in parameters come at indices 0 to 11 in the table's order. The wrapper's
    // bypass follows at 12, apart from the plug-in's own Bypass at 0.
    ASSERT_EQ(parameters.size(), 13);
    for (int index = 0; index < 12; ++index) {
        const auto& row = hostedParameters[index];
        SCOPED_TRACE(row.name);
        // Each of the first twelve must be a hosted parameter so its host ID can be read.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameters[index]);
        ASSERT_NE(hosted, nullptr);
        EXPECT_EQ(hosted->getName(64), row.name);
        EXPECT_EQ(hosted->getParameterID(), row.hostID);
        EXPECT_FLOAT_EQ(hosted->getValue(), row.normalisedDefault);
        EXPECT_FLOAT_EQ(hosted->getDefaultValue(), row.normalisedDefault);
    }
    EXPECT_EQ(parameters[12]->getName(64), "Bypass");
    EXPECT_EQ(plugin->getBypassParameter(), parameters[12]);

    // Index 9 is Delay Tempo, whose default 0.5 reads as 1/4.
    EXPECT_EQ(parameters[9]->getCurrentValueAsText(), "1/4");
    EXPECT_EQ(parameters[9]->getNumSteps(), 31);
}

TEST_F(HostedPlugin, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    // Input and output must carry the same set, mono or stereo; mixed sets are refused.
    EXPECT_TRUE(plugin->checkBusesLayoutSupported(busesLayout(Set::stereo(), Set::stereo())));
    EXPECT_TRUE(plugin->checkBusesLayoutSupported(busesLayout(Set::mono(), Set::mono())));
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(busesLayout(Set::mono(), Set::stereo())));
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(busesLayout(Set::stereo(), Set::mono())));
}

TEST_F(HostedPlugin, StateSavedByOneInstanceRestoresEveryParameterInAnother)
{
    auto source = load();
    auto target = load();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);

    // Normalised positions that every parameter can hold exactly.
    const float moved[12] = { 1.0f, 0.25f, 0.25f, 0.75f, 0.1f, 0.9f, 0.3f, 1.0f, 0.5f, 10.0f / 30.0f, 0.6f, 0.75f };
    // moved[9] is 10/30, on the same grid as Delay Tempo's default 0.5 (15/30); Bypass and Delay
    // Sync take 1.
    const auto& sourceParameters = source->getParameters();
    for (int index = 0; index < 12; ++index)
        sourceParameters[index]->setValueNotifyingHost(moved[index]);

    juce::MemoryBlock state;
    source->getStateInformation(state);
    // The whole state passes through one memory block, from one instance into a separately loaded
    // one.
    target->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    const auto& targetParameters = target->getParameters();
    for (int index = 0; index < 12; ++index) {
        SCOPED_TRACE(sourceParameters[index]->getName(64));
        // The normalised value and its displayed text must both match.
        EXPECT_FLOAT_EQ(targetParameters[index]->getValue(), moved[index]);
        EXPECT_EQ(targetParameters[index]->getCurrentValueAsText(), sourceParameters[index]->getCurrentValueAsText());
    }
}

TEST_F(HostedPlugin, OpensItsOwnFixedSizeEditor)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->hasEditor());

    // Declared after plugin, so the editor is deleted before the instance that made it.
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), 472);
    EXPECT_EQ(editor->getHeight(), 340);
    EXPECT_FALSE(editor->isResizable());
}

TEST_F(HostedPlugin, ReportsAnInfiniteTailAndNoLatency)
{
    // The framework's hosting reads the component's tail in samples, as a host
    // does, and turns only kInfiniteTail into an infinite length.
    auto plugin = load(44100.0, 256);
    ASSERT_NE(plugin, nullptr);
    // Checked before and after preparing at another rate and block size, so neither answer depends
    // on them.
    EXPECT_EQ(plugin->getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(plugin->getLatencySamples(), 0);

    plugin->prepareToPlay(96000.0, 512);
    EXPECT_EQ(plugin->getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(plugin->getLatencySamples(), 0);
    plugin->releaseResources();
}

TEST_F(HostedPlugin, ProcessesAudioAndPassesItThroughOnceItsBypassHasFaded)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    auto plugin = load(sampleRate, blockSize);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->setBusesLayout(busesLayout(Set::stereo(), Set::stereo())));
    EXPECT_EQ(plugin->getLatencySamples(), 0);
    plugin->prepareToPlay(sampleRate, blockSize);

    // A fixed seed makes the noise, and so every run, repeat exactly.
    juce::Random random(7);
    juce::AudioBuffer<float> input(2, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    // One block of fresh noise through the plug-in; true when it came back unchanged.
    const auto processNoise = [&] {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                input.setSample(channel, i, random.nextFloat() - 0.5f);
        buffer.makeCopyOf(input);
        plugin->processBlock(buffer, midi);
        bool finite = true;
        bool unchanged = true;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i) {
                finite = finite && std::isfinite(buffer.getSample(channel, i));
                // A block counts as unchanged only if both channels are bit-exact; any wet signal
                // makes it false.
                unchanged = unchanged && buffer.getSample(channel, i) == input.getSample(channel, i);
            }
        EXPECT_TRUE(finite);
        return unchanged;
    };

    // A second of audio: the wet half of the default mix changes it.
    bool everUnchanged = false;
    // 94 blocks of 512 samples are 48 128 samples, just over a second at 48 kHz; every one of them
    // must come back altered.
    for (int block = 0; block < 94; ++block)
        everUnchanged = processNoise() || everUnchanged;
    EXPECT_FALSE(everUnchanged);

    // The plug-in's own bypass parameter, first in host order, fades over 0.05 s.
    plugin->getParameters()[0]->setValueNotifyingHost(1.0f);
    // At 48 kHz the 0.05 s fade is 2400 samples, under five blocks. Ten blocks pass it with
    // margin, so the eleventh must return its input exactly.
    for (int block = 0; block < 10; ++block)
        processNoise();
    EXPECT_TRUE(processNoise());
    plugin->releaseResources();
}
