#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Plays seeded white noise through the processor, as a host would.
void playNoise(AudioPluginAudioProcessor& processor, double seconds)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    processor.prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random(20240611);
    const int blocks = juce::roundToInt(seconds * sampleRate / blockSize);
    for (int block = 0; block < blocks; ++block) {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(channel, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        processor.processBlock(buffer, midi);
    }
}

} // namespace

// Writes the editor as a host shows it after a few seconds of sound into the
// build tree, for a reviewer to look at.
TEST(EditorRender, EditorOfAProcessorThatPlayedNoiseIsWrittenAsAnImage)
{
    AudioPluginAudioProcessor processor;
    *processor.xParameter = 0.3f;
    *processor.yParameter = 0.7f;
    *processor.intensityParameter = 0.7f;
    playNoise(processor, 3.0);
    AudioPluginAudioProcessorEditor editor(processor);
    editor.timerCallback(); // the delay knob shows the effective delay time

    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g(image);
        editor.paintEntireComponent(g, false);
    }

    // The engine's snapshot reached the level strip.
    const auto background = image.getPixelAt(6, 250);
    int barPixels = 0;
    for (int y = 252; y < 300; ++y)
        for (int x = 12; x < 460; ++x)
            barPixels += image.getPixelAt(x, y) != background ? 1 : 0;
    EXPECT_GT(barPixels, 0);

    const juce::File file(juce::String(SORVEL_ARTEFACT_DIR) + "/editor.png");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    file.deleteFile();
    {
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
    }

    const auto written = juce::ImageFileFormat::loadFrom(file);
    EXPECT_EQ(written.getWidth(), 472);
    EXPECT_EQ(written.getHeight(), 340);
    std::cout << "editor rendered to " << file.getFullPathName() << '\n';
}
