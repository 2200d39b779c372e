#include "ProcessingHelpers.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

// The arena is committed when it is prepared, so the audio thread never
// stops for the kernel to map a page. Once the first block has run every code
// path, blocks that carry the delay lines' write positions through all of
// their memory take no page fault.
namespace {

using namespace testing_support;

long pageFaultsOfThisThread()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

} // namespace

TEST(ProcessorPageFaults, NoneOnceTheFirstBlockHasRun)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    AudioPluginAudioProcessor processor;
    *processor.seedParameter = findSeed(everySectionOn);
    prepare(processor, sampleRate, blockSize);

    const auto input = noiseWithImpulses(2, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const auto processBlock = [&] {
        buffer.makeCopyOf(input, true);
        processor.processBlock(buffer, midi);
    };

    processBlock();
    const long before = pageFaultsOfThisThread();
    // Six seconds: past the end of the five-second main lines.
    for (int n = 0; n < static_cast<int>(6.0 * sampleRate) / blockSize; ++n)
        processBlock();

    EXPECT_EQ(pageFaultsOfThisThread() - before, 0);
}
