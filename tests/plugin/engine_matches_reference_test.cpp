#include "BusLayouts.h"
#include "PluginProcessor.h"
#include "ReferenceEngine.h"
#include "TempoPlayHead.h"
#include "float_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Renders the same input through the processor and through an independent,
// plain reference of the engine and demands bit-identical output, display
// value and level snapshot after every block.

using testing_support::bitsOf;
using testing_support::busesLayoutOf;
using testing_support::TempoPlayHead;

namespace {

// What the host does to the plug-in at one moment of a case.
struct Setting {
    EngineParameters parameters;
    bool hasPlayHead = false;
    std::optional<double> bpm; // tempo the play head reports, when it has one
};

struct Event {
    double atSeconds;                    // applied before the first block starting at or after this time
    std::function<void(Setting&)> apply; // changes parameters or tempo
    double prepareAtRate = 0.0;          // when not 0, both engines are prepared again at this rate afterwards
    int switchToChannels = 0;            // when not 0, the host releases, sets this many channels and prepares again
};

struct EngineCase {
    const char* name; // the test's name
    double sampleRate;
    int numChannels;
    int blockSize; // 0: an irregular pattern of block lengths, including empty blocks
    double seconds;
    std::function<void(Setting&)> start; // the setting before the first block
    std::vector<Event> events;
    float inputGain = 1.0f; // scales the test input
};

// Deterministic input, independent of the block size: quiet white noise per
// channel plus a sparse train of full impulses.
float testInput(int channel, int64_t index)
{
    uint32_t h = static_cast<uint32_t>(index) * 2654435761u + static_cast<uint32_t>(channel) * 40503u + 12345u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    h *= 3266489917u;
    h ^= h >> 16;
    const float noise = (static_cast<float>(h >> 8) * 0x1p-24f - 0.5f) * 0.4f;
    const bool impulse = index % 9973 == channel * 211;
    return impulse ? (channel == 0 ? 0.9f : -0.8f) : noise;
}

int nextBlockLength(const EngineCase& c, int blockIndex)
{
    if (c.blockSize > 0)
        return c.blockSize;
    static const int irregular[] = { 512, 0, 1, 37, 64, 300, 0, 5 };
    return irregular[blockIndex % 8];
}

void applyToProcessor(AudioPluginAudioProcessor& processor, const EngineParameters& p)
{
    *processor.bypassParameter = p.bypass >= 0.5f;
    *processor.seedParameter = juce::roundToInt(p.seed);
    *processor.xParameter = p.x;
    *processor.yParameter = p.y;
    *processor.wetParameter = p.wet;
    *processor.animateParameter = p.animate;
    *processor.intensityParameter = p.intensity;
    *processor.delayIsSyncedParameter = p.delayIsSynced >= 0.5f;
    *processor.delaySecondsParameter = p.delaySeconds;
    *processor.delayNoteDurationParameter = juce::roundToInt(p.delayNoteDuration);
    *processor.delayTimeWarpParameter = p.delayTimeWarp;
    *processor.makeupGainDecibelsParameter = p.makeupGainDecibels;
}

// The real values the parameter objects hold after a change (the framework
// snaps them to their ranges), which is what both engines must read.
EngineParameters heldValues(const AudioPluginAudioProcessor& processor)
{
    EngineParameters p;
    p.bypass = processor.bypassParameter->get() ? 1.0f : 0.0f;
    p.seed = static_cast<float>(processor.seedParameter->get());
    p.x = processor.xParameter->get();
    p.y = processor.yParameter->get();
    p.wet = processor.wetParameter->get();
    p.animate = processor.animateParameter->get();
    p.intensity = processor.intensityParameter->get();
    p.delayIsSynced = processor.delayIsSyncedParameter->get() ? 1.0f : 0.0f;
    p.delaySeconds = processor.delaySecondsParameter->get();
    p.delayNoteDuration = static_cast<float>(processor.delayNoteDurationParameter->getIndex());
    p.delayTimeWarp = processor.delayTimeWarpParameter->get();
    p.makeupGainDecibels = processor.makeupGainDecibelsParameter->get();
    return p;
}

std::string describe(float value)
{
    std::ostringstream text;
    text.precision(9);
    text << value << " (0x" << std::hex << bitsOf(value) << ")";
    return text.str();
}

// Runs one case; returns an empty string when both engines agree
// throughout, else where and how they first differ.
std::string firstDifference(const EngineCase& c)
{
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    int numChannels = c.numChannels;
    if (! processor->setBusesLayout(busesLayoutOf(numChannels)))
        return "layout refused";

    TempoPlayHead playHead;
    ReferenceEngine reference;
    Setting setting;
    if (c.start)
        c.start(setting);

    double rate = c.sampleRate;
    const int maxBlock = 512;
    auto prepareBoth = [&] {
        processor->setRateAndBufferSizeDetails(rate, maxBlock);
        processor->prepareToPlay(rate, maxBlock);
        reference.prepare(rate);
    };
    prepareBoth();

    juce::AudioBuffer<float> buffer(numChannels, maxBlock);
    std::vector<float> expected[2] = { std::vector<float>(maxBlock), std::vector<float>(maxBlock) };
    juce::MidiBuffer midi;

    size_t nextEvent = 0;
    double elapsed = 0.0;
    int64_t sampleIndex = 0;
    for (int blockIndex = 0; elapsed < c.seconds; ++blockIndex) {
        while (nextEvent < c.events.size() && c.events[nextEvent].atSeconds <= elapsed) {
            const Event& event = c.events[nextEvent++];
            if (event.apply)
                event.apply(setting);
            if (event.switchToChannels > 0) {
                processor->releaseResources();
                numChannels = event.switchToChannels;
                if (! processor->setBusesLayout(busesLayoutOf(numChannels)))
                    return "layout refused";
                prepareBoth();
            }
            if (event.prepareAtRate > 0.0) {
                rate = event.prepareAtRate;
                prepareBoth();
            }
        }

        applyToProcessor(*processor, setting.parameters);
        const EngineParameters held = heldValues(*processor);
        playHead.bpm = setting.bpm;
        processor->setPlayHead(setting.hasPlayHead ? &playHead : nullptr);
        const std::optional<double> hostBpm = setting.hasPlayHead ? setting.bpm : std::nullopt;

        const int length = nextBlockLength(c, blockIndex);
        buffer.setSize(numChannels, length, false, false, true);
        float* expectedChannels[2] = { expected[0].data(), expected[1].data() };
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < length; ++i) {
                const float x = testInput(ch, sampleIndex + i) * c.inputGain;
                buffer.setSample(ch, i, x);
                expectedChannels[ch][i] = x;
            }

        processor->processBlock(buffer, midi);
        reference.processBlock(expectedChannels, numChannels, length, held, hostBpm);

        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < numChannels; ++ch) {
                const float actual = buffer.getSample(ch, i);
                const float wanted = expectedChannels[ch][i];
                if (bitsOf(actual) != bitsOf(wanted)) {
                    std::ostringstream text;
                    text << "sample " << sampleIndex + i << " (block " << blockIndex << ", offset " << i
                         << "), channel " << ch << ": processor " << describe(actual) << ", reference "
                         << describe(wanted);
                    return text.str();
                }
            }

        const float shown = processor->delayDisplayValue.load();
        if (bitsOf(shown) != bitsOf(reference.getDelayDisplayValue())) {
            std::ostringstream text;
            text << "delay display value after block " << blockIndex << ": processor " << describe(shown)
                 << ", reference " << describe(reference.getDelayDisplayValue());
            return text.str();
        }

        // The editor's view: the newest snapshot any block has published.
        const float* shownLevels = processor->takeLevelSnapshot();
        const float* levels = reference.getLevelSnapshot();
        for (int slot = 0; slot < processor->numLevels; ++slot)
            if (bitsOf(shownLevels[slot]) != bitsOf(levels[slot])) {
                std::ostringstream text;
                text << "level snapshot slot " << slot << " after block " << blockIndex << ": processor "
                     << describe(shownLevels[slot]) << ", reference " << describe(levels[slot]);
                return text.str();
            }

        sampleIndex += length;
        elapsed += length / rate;
    }

    processor->releaseResources();
    return {};
}

// --- settings used by the cases -------------------------------------------

void defaults(Setting&) { }

void extremes(Setting& s)
{
    s.parameters.intensity = 1.0f;
    s.parameters.animate = 1.0f;
    s.parameters.delayTimeWarp = 1.0f;
    s.parameters.wet = 1.0f;
}

std::function<void(Setting&)> withSeed(int seed, std::function<void(Setting&)> more = defaults)
{
    return [seed, more](Setting& s) {
        s.parameters.seed = static_cast<float>(seed);
        more(s);
    };
}

std::function<void(Setting&)> syncedTo(std::optional<double> bpm, int noteIndex)
{
    return [bpm, noteIndex](Setting& s) {
        s.parameters.delayIsSynced = 1.0f;
        s.parameters.delayNoteDuration = static_cast<float>(noteIndex);
        s.hasPlayHead = true;
        s.bpm = bpm;
    };
}

// Opens the filter of seed 88 to about 18 kHz, above what 22.05 kHz allows.
void brightFilter(Setting& s)
{
    extremes(s);
    s.parameters.x = 0.95f;
    s.parameters.y = 0.95f;
}

void bypassOn(Setting& s)
{
    s.parameters.bypass = 1.0f;
}
void bypassOff(Setting& s)
{
    s.parameters.bypass = 0.0f;
}

void moveControls(Setting& s)
{
    s.parameters.x = 0.13f;
    s.parameters.y = 0.91f;
    s.parameters.delaySeconds = 0.043f;
    s.parameters.makeupGainDecibels = 7.5f;
    s.parameters.delayTimeWarp = 0.8f;
    s.parameters.intensity = 0.87f;
}

// With seed 8, the pad at X = 0, Y = 1 and no warp, the pitch loop gains
// more than it loses. With the input 120 dB up the loops' limiter holds the
// pitch loop, the taps and the output from the first samples on, and both
// engines must hold them alike.
void runawayPitchLoop(Setting& s)
{
    extremes(s);
    s.parameters.delaySeconds = 2.0f;
    s.parameters.delayTimeWarp = 0.0f;
    s.parameters.x = 0.0f;
    s.parameters.y = 1.0f;
}

// Seed 51 with the pad at X = 1, Y = 1 and full warp: a pitch loop that gains
// about 10 dB a second passes the limiter's key after three and a half
// seconds of this input; at 4.2 s the pad returns to the middle, where the
// loop loses more than it gains, and the limiter's level falls back.
void limitedPitchLoop(Setting& s)
{
    extremes(s);
    s.parameters.x = 1.0f;
    s.parameters.y = 1.0f;
}

void padToTheMiddle(Setting& s)
{
    s.parameters.x = 0.5f;
    s.parameters.y = 0.5f;
}

// Seeds whose configurations between them turn on every switch: 113 has
// every section on with the low-pass and sine-shaped macros; 347 crossed
// lines, householder, tap LFO and band-pass; 371 crossed lines and the
// high-pass; 78 a modulated pitch line fed from the input with the main
// lines off; 88 the filter off, its cutoff up to 20 kHz; 0 the main lines without the engine; 1 the
// engine without the main lines.
const EngineCase cases[] = {
    { "AllSectionsStereo48kBlocksOf512", 48000.0, 2, 512, 2.0, withSeed(113), {} },
    { "AllSectionsAtExtremesStereo44k1BlocksOf64", 44100.0, 2, 64, 2.0, withSeed(113, extremes), {} },
    { "BandPassAndHouseholderAtExtremesStereo48k", 48000.0, 2, 512, 2.0, withSeed(347, extremes), {} },
    { "HighPassAndCrossedLinesStereo44k1SingleSamples", 44100.0, 2, 1, 0.6, withSeed(371, extremes), {} },
    { "InputFedPitchLineMono48k", 48000.0, 1, 64, 2.0, withSeed(78, extremes), {} },
    { "AllSectionsMono44k1BlocksOf512", 44100.0, 1, 512, 2.0, withSeed(113), {} },
    { "MainLinesOnlyStereo96k", 96000.0, 2, 512, 1.5, withSeed(0, extremes), {} },
    { "EngineOnlyStereo22k05", 22050.0, 2, 64, 2.0, withSeed(1), {} },
    { "SyncedToAHostTempoStereo48k", 48000.0, 2, 512, 2.0,
        [](Setting& s) {
            withSeed(347)(s);
            syncedTo(97.5, 12)(s);
        },
        { { 1.0, syncedTo(97.5, 30) } } },
    { "SyncedThroughMissingZeroNaNAndAbsurdTempi", 44100.0, 2, 64, 1.5,
        [](Setting& s) {
            withSeed(113)(s);
            syncedTo(std::nullopt, 9)(s);
        },
        { { 0.3, [](Setting& s) { s.bpm = 0.0; } },
            { 0.6, [](Setting& s) { s.bpm = std::numeric_limits<double>::quiet_NaN(); } },
            { 0.9, [](Setting& s) { s.bpm = 1.0e6; } }, { 1.2, [](Setting& s) { s.hasPlayHead = false; } } } },
    { "ParameterAndSeedChangesBetweenBlocks", 48000.0, 2, 64, 2.5, withSeed(113),
        { { 0.4, moveControls }, { 0.8, withSeed(347, extremes) }, { 1.3, withSeed(78) },
            { 1.7, [](Setting& s) { s.parameters.delayTimeWarp = 0.0f; } } } },
    { "BypassSwitchedOnAndOffMidStream", 44100.0, 2, 64, 2.0, withSeed(371),
        { { 0.5, bypassOn }, { 0.52, bypassOff }, { 0.9, bypassOn }, { 1.3, bypassOff } } },
    { "BypassedFromTheStartThenOnMono", 48000.0, 1, 512, 1.5,
        [](Setting& s) {
            withSeed(113)(s);
            bypassOn(s);
        },
        { { 0.5, bypassOff } } },
    { "IrregularAndEmptyBlocksWithChanges", 44100.0, 2, 0, 1.5, withSeed(347),
        { { 0.5, moveControls }, { 1.0, withSeed(371, extremes) } } },
    { "StereoThenMonoAfterALayoutChange", 48000.0, 2, 64, 2.0, withSeed(113, extremes), { { 1.0, nullptr, 0.0, 1 } } },
    { "PreparedAgainAtALowerRateMidStream", 96000.0, 2, 512, 1.6, withSeed(88, brightFilter),
        { { 0.8, nullptr, 22050.0 } } },
    { "RunawayPitchLoopHeldByItsLimiterThenReleased", 48000.0, 2, 512, 6.5, withSeed(51, limitedPitchLoop),
        { { 4.2, padToTheMiddle } }, 2.0f },
    { "RunawayPitchLoopHeldFromALoudInput", 48000.0, 2, 512, 1.5, withSeed(8, runawayPitchLoop), {}, 1.0e6f },
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const EngineCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineMatchesReference : public ::testing::TestWithParam<EngineCase>
{
};

} // namespace

TEST_P(EngineMatchesReference, RendersBitIdenticalOutput)
{
    EXPECT_EQ(firstDifference(GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineMatchesReference, ::testing::ValuesIn(cases),
    [](const ::testing::TestParamInfo<EngineCase>& testInfo) { return std::string(testInfo.param.name); });
