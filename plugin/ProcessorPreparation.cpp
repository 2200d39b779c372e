#include "PluginProcessor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The 0.05 s constants are the float nearest 0.05, widened before the product.
constexpr double twentiethOfASecond = static_cast<double>(0.05f);
constexpr float tapSeconds = 0.2f;

// Slowest rate at which every line holds at least one sample and the feed's DC
// blocker stays stable, with a wide margin below any rate a host offers.
constexpr double lowestUsableSampleRate = 1000.0;

// 10 MiB up to 52 800 Hz, then 1 MiB more for every further 4 800 Hz: always
// at least 4 % more than the fixed layout needs. Zero when the count would
// not fit 32 bits.
uint32_t arenaCapacity(double sampleRate) noexcept
{
    double q = sampleRate / 48000.0;
    if (! (q > 1.0))
        q = 1.0;
    const auto capacity = static_cast<uint64_t>(10.0 * q) << 20;
    return capacity <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(capacity) : 0;
}

} // namespace

AudioPluginAudioProcessor::~AudioPluginAudioProcessor()
{
    // A host may destroy a prepared processor without releasing it first.
    freeArena();
}

void AudioPluginAudioProcessor::prepareToPlay(double sampleRate, int)
{
    sampleCounter = 0;
    firstSample = true;

    if (! buildArena(sampleRate)) {
        // Nothing safe to process into: blocks pass their input through
        // until a preparation succeeds.
        freeArena();
        return;
    }

    preparedSampleRate = sampleRate;
    svFilter.prepare(sampleRate);
    designFeedFilters(sampleRate);
    loopLimiter.prepare(sampleRate);
    bypassGain.reset(sampleRate, twentiethOfASecond);
}

void AudioPluginAudioProcessor::releaseResources()
{
    freeArena();
}

void AudioPluginAudioProcessor::freeArena() noexcept
{
    std::free(memory.base);
    memory = {};
    engine = nullptr;
    for (auto*& line : mainLines)
        line = nullptr;
    mainRings = {};
    mainReaders = {};
    for (auto*& line : pitchLines)
        line = nullptr;
}

// Sizes the arena from the sample rate and carves every delay line from it, in
// a fixed order. False when the rate is unusable or the heap refuses the block.
bool AudioPluginAudioProcessor::buildArena(double sampleRate) noexcept
{
    freeArena();
    if (! std::isfinite(sampleRate) || sampleRate < lowestUsableSampleRate)
        return false;

    const uint32_t capacity = arenaCapacity(sampleRate);
    if (capacity == 0)
        return false;
    auto* block = static_cast<uint8_t*>(std::malloc(capacity));
    if (block == nullptr)
        return false;
    // Writing every byte here also commits every page now, so the audio
    // thread never takes a page fault on first touch. Called through a
    // pointer the compiler cannot see through: it would otherwise merge
    // malloc and memset into calloc, which leaves fresh pages unmapped.
    static void* (*const volatile zeroFill)(void*, int, size_t) = std::memset;
    zeroFill(block, 0, capacity);
    memory = { capacity, 0, block };

    const float srf = static_cast<float>(sampleRate);
    auto* newEngine = ostrane::sorvel_engine_init(&memory, srf, tapSeconds);
    if (newEngine == nullptr)
        return false;

    const int32_t mainLength = juce::roundToIntAccurate(5.0 * sampleRate);
    const int32_t mainWindow = juce::roundToInt(twentiethOfASecond * sampleRate);
    for (int k = 0; k < 8; ++k) {
        mainLines[k] = ostrane::delay_line_create(&memory, mainLength);
        if (mainLines[k] == nullptr)
            return false;
    }
    ostrane::delay_line_lanes_init(&mainRings, mainLines);
    for (int k = 0; k < 8; ++k)
        mainLineLengths[k] = mainLines[k]->length;
    ostrane::buffer_reader_bank_init(&mainReaders, mainLines, mainWindow);

    const int32_t pitchLengths[2] = { juce::roundToInt(sampleRate), juce::roundToInt(1.34 * sampleRate) };
    const int32_t pitchWindow = juce::roundToInt(0.4 * sampleRate);
    for (int k = 0; k < 2; ++k) {
        pitchLines[k] = ostrane::delay_line_create(&memory, pitchLengths[k]);
        if (pitchLines[k] == nullptr)
            return false;
        ostrane::buffer_reader_init(&pitchReaders[k], pitchWindow);
    }

    engine = newEngine;
    spreadInputs = { notComputed, notComputed, notComputed, notComputed };
    return true;
}

// The anti-alias low-pass has its cut-off at a quarter of the rate, so the
// design is the same relative to the rate everywhere: order 16, as eight
// second-order sections. Each channel runs its own copy with its own state.
void AudioPluginAudioProcessor::designFeedFilters(double sampleRate)
{
    const float srf = static_cast<float>(sampleRate);
    const auto sections = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderChebyshev2Method(
        0.25f * srf, sampleRate, 0.05f, -0.01f, -80.0f);

    // A one-zero, one-pole high-pass: zero at DC, pole at 1 − 2π × 30 / rate.
    const float pole = 1.0f - 188.49556f / srf;
    feedFilters.design(juce::dsp::IIR::Coefficients<float>(1.0f, -1.0f, 1.0f, -pole), sections);
}
