#include "ProcessingHelpers.h"
#include "ProcessorProbe.h"
#include "support/EditorUnderTest.h"
#include "support/MessageLoop.h"
#include "support/Rendering.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Bounds = juce::Rectangle<int>;
using sorvel_test::coloursNear;
using sorvel_test::RepaintRecorder;

constexpr juce::uint32 background = 0xff21211f;
constexpr juce::uint32 fill = 0xff68bd84;
constexpr int stripTop = 252;
constexpr int rowHeight = 4;

// Paints the whole editor at its own size, as a host's window shows it.
juce::Image render(juce::Component& editor)
{
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g(image);
    editor.paintEntireComponent(g, false);
    return image;
}

// The pixels of one bar row that differ from the background, as a rectangle.
Bounds barIn(const juce::Image& image, int row)
{
    Bounds bar;
    for (int y = stripTop + row * rowHeight; y < stripTop + (row + 1) * rowHeight; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getARGB() != background)
                bar = bar.isEmpty() ? Bounds(x, y, 1, 1) : bar.getUnion(Bounds(x, y, 1, 1));
    return bar;
}

// Whether two pictures of the editor show the same level strip, pixel for pixel.
bool sameStrip(const juce::Image& a, const juce::Image& b)
{
    for (int y = stripTop; y < stripTop + 12 * rowHeight; ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// What the audio thread publishes at the end of a block, where the smoothed
// controls stand at these values first, then at zero.
void publish(AudioPluginAudioProcessor& processor, const std::vector<float>& values)
{
    const ProcessorProbe probe(processor);
    float* levels = probe.smoothedControls();
    std::fill(levels, levels + processor.numLevels, 0.0f);
    std::copy(values.begin(), values.end(), levels);
    probe.publishLevels();
}

using EditorPaint = sorvel_test::EditorUnderTest;

} // namespace

TEST_F(EditorPaint, BarsStandAtFixedOffsetsAlternatelyFromLeftAndRight)
{
    publish(processor, { 0.5f, -0.25f, 1.0f, 0.0f });
    const auto image = render(*editor);

    const Bounds expected[] = { { 75, 252, 224, 4 }, { 226, 256, 112, 4 }, { 12, 260, 448, 4 } };
    for (int row = 0; row < 12; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(barIn(image, row), row < 3 ? expected[row] : Bounds());
    }
    EXPECT_TRUE(coloursNear(image.getPixelAt(100, 253), juce::Colour(fill), 1));
}

TEST_F(EditorPaint, ValuesOfOneOrMoreFillTheWholeStripAndOnlyTwelveBarsAreDrawn)
{
    publish(processor, std::vector<float>(static_cast<size_t>(processor.numLevels), -3.0f));
    const auto image = render(*editor);

    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(barIn(image, row), Bounds(12, stripTop + row * rowHeight, 448, rowHeight)) << row;
    EXPECT_EQ(image.getPixelAt(30, stripTop - 1).getARGB(), background);
    EXPECT_EQ(image.getPixelAt(30, stripTop + 48).getARGB(), background);
}

TEST_F(EditorPaint, PaintsWithoutABlockBetweenThemDrawTheSameBars)
{
    publish(processor, { 0.5f, 0.25f, 0.75f });
    const auto first = render(*editor);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(barIn(first, row).isEmpty()) << row;

    // No block publishes (transport stopped, bypassed, suspended): the bars
    // hold still on the newest snapshot.
    for (int paint = 0; paint < 3; ++paint)
        EXPECT_TRUE(sameStrip(render(*editor), first)) << paint;
}

TEST_F(EditorPaint, ABlockBetweenTwoPaintsShowsItsSnapshot)
{
    testing_support::prepare(processor, 48000.0, 480);
    juce::AudioBuffer<float> buffer(2, 480);
    juce::MidiBuffer midi;
    // Runs blocks of silence and returns what the last one published, the
    // smoothed controls where it ended; they keep gliding up from 0, so every
    // block publishes new values.
    const auto processBlocks = [&](int count) {
        for (int block = 0; block < count; ++block) {
            buffer.clear();
            processor.processBlock(buffer, midi);
        }
        const float* published = ProcessorProbe(processor).smoothedControls();
        return std::vector<float>(published, published + 12);
    };
    // Each bar is as long as its value's magnitude, at most the strip's width.
    const auto expectBars = [](const juce::Image& image, const std::vector<float>& levels) {
        for (int row = 0; row < 12; ++row)
            EXPECT_NEAR(
                barIn(image, row).getWidth(), std::min(std::abs(levels[static_cast<size_t>(row)]), 1.0f) * 448.0f, 1.0f)
                << row;
    };

    const auto firstLevels = processBlocks(1);
    const auto first = render(*editor);
    expectBars(first, firstLevels);

    const auto laterLevels = processBlocks(10);
    const auto later = render(*editor);
    expectBars(later, laterLevels);
    EXPECT_FALSE(sameStrip(later, first));

    EXPECT_TRUE(sameStrip(render(*editor), later)) << "no block since";
}

TEST_F(EditorPaint, IntensityScalesTheBarsBrightnessUpToFull)
{
    auto& lookAndFeel = dynamic_cast<juce::LookAndFeel_V4&>(editor->getLookAndFeel());
    auto& scheme = lookAndFeel.getCurrentColourScheme();
    using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;
    const auto schemeFill = scheme.getUIColour(UIColour::defaultFill);

    // Hue and saturation stay, so every channel scales with the brightness;
    // 0xff40e080 at 1.25 times would pass full brightness and stops there.
    struct Case {
        juce::uint32 fill;
        float intensity;
        juce::Colour bar;
    };
    const Case cases[] = {
        { fill, 0.0f, juce::Colour(78, 142, 99) },
        { fill, 0.5f, juce::Colour(fill) },
        { fill, 1.0f, juce::Colour(130, 236, 165) },
        { 0xff40e080, 1.0f, juce::Colour(73, 255, 146) },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(juce::String(c.intensity) + " on " + juce::Colour(c.fill).toDisplayString(false));
        scheme.setUIColour(UIColour::defaultFill, juce::Colour(c.fill));
        *processor.intensityParameter = c.intensity;
        publish(processor, { 1.0f });
        EXPECT_TRUE(coloursNear(render(*editor).getPixelAt(100, 253), c.bar, 1));
    }
    scheme.setUIColour(UIColour::defaultFill, schemeFill);
}

TEST_F(EditorPaint, TimerRepaintsOnlyBelowThePadAndShowsTheDelayTimeOnTheDelayKnob)
{
    std::vector<Bounds> repainted;
    editor->setVisible(true);
    editor->setCachedComponentImage(new RepaintRecorder(repainted));
    repainted.clear();

    processor.delayDisplayValue.store(0.3f);
    editor->timerCallback();
    ASSERT_FALSE(repainted.empty());
    EXPECT_EQ(repainted.front(), Bounds(0, 240, 472, 100));
    EXPECT_EQ(knob("Time").slider.displayValue, 0.3f);

    repainted.clear();
    editor->timerCallback();
    EXPECT_EQ(repainted, std::vector<Bounds> { Bounds(0, 240, 472, 100) }) << "the delay knob is unchanged";
}

TEST_F(EditorPaint, TimerRunsOnItsOwnEveryThirtyThreeMilliseconds)
{
    EXPECT_EQ(editor->getTimerInterval(), 33);
    processor.delayDisplayValue.store(0.3f);
    sorvel_test::runMessageLoopFor(150);
    EXPECT_EQ(knob("Time").slider.displayValue, 0.3f);
}

TEST(EditorPaintFallback, ForeignDefaultLookAndFeelPaintsWithTheEditorsOwnColours)
{
    // Restores the framework's default even when an expectation fails.
    struct ForeignDefault {
        ForeignDefault() { juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel); }
        ~ForeignDefault() { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
        juce::LookAndFeel_V3 lookAndFeel;
    } foreign;

    AudioPluginAudioProcessor processor;
    AudioPluginAudioProcessorEditor editor(processor);
    publish(processor, { 1.0f });
    const auto image = render(editor);

    EXPECT_TRUE(coloursNear(image.getPixelAt(6, 6), juce::Colour(background), 0));
    EXPECT_TRUE(coloursNear(image.getPixelAt(40, 40), juce::Colour(0xff404040), 0)) << "pad";
    EXPECT_TRUE(coloursNear(image.getPixelAt(125, 125), juce::Colour(0xffdedede), 1)) << "dot";
    EXPECT_TRUE(coloursNear(image.getPixelAt(100, 253), juce::Colour(fill), 1)) << "bar";
}
