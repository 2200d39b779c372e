/*
 * Tests the Knob compound component. It covers the initial visibility and child order, the layout
 * computed from the knob's size and its name label's font, and how refreshDisplay forwards display
 * state to the slider. layoutOf gathers the bounds of the label strip, both sliders and the four
 * corner buttons, plus the strip's font height. expectLayout compares that snapshot and also
 * checks that the value and modulation labels share the name label's bounds and font height. A
 * RepaintRecorder installed as the slider's cached image counts repaints.
 */
#include "Knob.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <vector>

namespace {

using Bounds = juce::Rectangle<int>;

// labels holds the single strip that all three labels share.
struct Layout {
    Bounds labels, slider, modulationSlider, topLeft, topRight, bottomLeft, bottomRight;
    float labelFontHeight;
};

Layout layoutOf(const osk::Knob& knob)
{
    return { knob.nameLabel.getBounds(), knob.slider.getBounds(), knob.modulationSlider.getBounds(),
        knob.topLeftButton.getBounds(), knob.topRightButton.getBounds(), knob.bottomLeftButton.getBounds(),
        knob.bottomRightButton.getBounds(), knob.nameLabel.getFont().getHeight() };
}

void expectLayout(const osk::Knob& knob, const Layout& expected)
{
    const auto actual = layoutOf(knob);
    EXPECT_EQ(actual.labels, expected.labels);
    EXPECT_EQ(knob.valueLabel.getBounds(), expected.labels);
    EXPECT_EQ(knob.modulationLabel.getBounds(), expected.labels);
    EXPECT_EQ(actual.slider, expected.slider);
    EXPECT_EQ(actual.modulationSlider, expected.modulationSlider);
    EXPECT_EQ(actual.topLeft, expected.topLeft);
    EXPECT_EQ(actual.topRight, expected.topRight);
    EXPECT_EQ(actual.bottomLeft, expected.bottomLeft);
    EXPECT_EQ(actual.bottomRight, expected.bottomRight);
    EXPECT_FLOAT_EQ(actual.labelFontHeight, expected.labelFontHeight);
    EXPECT_FLOAT_EQ(knob.valueLabel.getFont().getHeight(), expected.labelFontHeight);
    EXPECT_FLOAT_EQ(knob.modulationLabel.getFont().getHeight(), expected.labelFontHeight);
}

} // namespace

TEST(Knob, StartsWithItsNameShowingAndEverythingElseHidden)
{
    osk::Knob knob("Time");
    EXPECT_EQ(knob.getName(), "Time");
    EXPECT_EQ(knob.nameLabel.getText(), "Time");
    EXPECT_FALSE(knob.nameLabel.isEditableOnSingleClick());
    EXPECT_TRUE(knob.valueLabel.isEditableOnSingleClick());

    EXPECT_TRUE(knob.nameLabel.isVisible());
    EXPECT_TRUE(knob.slider.isVisible());
    const juce::Component* hidden[] = { &knob.valueLabel, &knob.modulationLabel, &knob.modulationSlider,
        &knob.topLeftButton, &knob.topRightButton, &knob.bottomLeftButton, &knob.bottomRightButton };
    // The index in the message names whichever child was unexpectedly visible.
    for (size_t i = 0; i < std::size(hidden); ++i)
        EXPECT_FALSE(hidden[i]->isVisible()) << i;

    // Back to front, so the name label covers the value label in the strip.
    const juce::Component* order[] = { &knob.slider, &knob.valueLabel, &knob.modulationSlider, &knob.modulationLabel,
        &knob.nameLabel, &knob.topLeftButton, &knob.topRightButton, &knob.bottomLeftButton, &knob.bottomRightButton };
    // Exactly nine children, so no extra component can sit between the listed ones.
    ASSERT_EQ(knob.getNumChildComponents(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(knob.getChildComponent(i), order[i]) << i;
}

TEST(Knob, LaysOutSliderStripAndCornerButtonsFromItsSize)
{
    struct Case {
        int width, height;
        Layout expected;
    };
    // Worked numbers at 72 by 72: the 16 high strip starts at 72 − 16 = 56 and its font is 16 ×
    // 0.9 = 14.4. The corner buttons are inset by 1, so the right ones start at 72 − 1 − 16 = 55
    // and the bottom ones end 1 above the strip, at 56 − 1 − 16 = 39. The modulation slider is
    // half the slider's side: 45 / 2 → 22. At 40 by 10 the font is 10 × 0.9 = 9.
    const Case cases[] = {
        { 72, 72,
            { { 0, 56, 72, 16 }, { 13, 5, 45, 45 }, { 24, 16, 22, 22 }, { 1, 1, 16, 16 }, { 55, 1, 16, 16 },
                { 1, 39, 16, 16 }, { 55, 39, 16, 16 }, 14.4f } },
        { 60, 80,
            { { 0, 64, 60, 16 }, { 6, 8, 48, 48 }, { 18, 20, 24, 24 }, { 1, 1, 18, 18 }, { 41, 1, 18, 18 },
                { 1, 45, 18, 18 }, { 41, 45, 18, 18 }, 14.4f } },
        { 20, 20,
            { { 0, 4, 20, 16 }, { 9, 1, 2, 2 }, { 9, 1, 1, 1 }, { 1, 1, 0, 0 }, { 20, 1, 0, 0 }, { 1, 4, 0, 0 },
                { 20, 4, 0, 0 }, 14.4f } },
        // Lower than the strip: the strip takes the whole height, nothing
        // else has any size.
        { 40, 10,
            { { 0, 0, 40, 10 }, { 21, 1, 0, 0 }, { 21, 1, 0, 0 }, { 1, 1, 0, 0 }, { 41, 1, 0, 0 }, { 1, 1, 0, 0 },
                { 41, 1, 0, 0 }, 9.0f } },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(juce::String(c.width) + " by " + juce::String(c.height));
        osk::Knob knob("Wet");
        knob.setSize(c.width, c.height);
        expectLayout(knob, c.expected);
    }
}

TEST(Knob, RepeatedLayoutsStartAgainFromTheLabelsInitialFont)
{
    osk::Knob knob("Wet");
    knob.setSize(72, 72);
    const auto first = layoutOf(knob);

    // Repeated resized calls and a detour through 60 by 80 must reproduce the first layout
    // exactly. So each layout starts from the label's initial font, not from the font the previous
    // layout set.
    knob.resized();
    knob.setSize(60, 80);
    knob.setSize(72, 72);
    knob.resized();

    expectLayout(knob, first);
}

TEST(Knob, FontSetOnTheNameLabelBeforeTheFirstLayoutSizesTheStrip)
{
    osk::Knob knob("Wet");
    // Setting the font before the first setSize makes it the starting font for every layout.
    knob.nameLabel.setFont(juce::Font(20.0f));
    knob.setSize(72, 72);
    knob.resized();

    // Strip 21 high, font 18.9, slider side 51 - 8 - 2, half of it 20.5
    // rounding to the even 20.
    expectLayout(knob,
        { { 0, 51, 72, 21 }, { 15, 5, 41, 41 }, { 25, 15, 20, 20 }, { 1, 1, 15, 15 }, { 56, 1, 15, 15 },
            { 1, 35, 15, 15 }, { 56, 35, 15, 15 }, 21 * 0.9f });
}

TEST(Knob, RefreshDisplayHandsChangesToTheSliderAndRepaintsOnlyWhenOneChanged)
{
    osk::Knob knob("Time");
    knob.setSize(72, 72);
    const auto modulationFill = juce::Colour(0xff123456);
    knob.modulationSlider.setColour(juce::Slider::rotarySliderFillColourId, modulationFill);
    std::vector<juce::Rectangle<int>> repainted;
    // The recorder is the slider's cached image, so each slider repaint appends one rectangle to
    // repainted.
    knob.slider.setCachedComponentImage(new sorvel_test::RepaintRecorder(repainted));
    repainted.clear(); // installing the recorder repaints once

    // The first call changes displayValue and copies the modulation slider's fill colour into the
    // slider, which costs one repaint.
    knob.refreshDisplay(0.3f);
    EXPECT_EQ(repainted.size(), 1u);
    EXPECT_EQ(knob.slider.displayValue, 0.3f);
    EXPECT_EQ(knob.slider.modulationColour, modulationFill);

    // Identical inputs are compared against what the slider already holds, and nothing repaints.
    knob.refreshDisplay(0.3f);
    EXPECT_EQ(repainted.size(), 1u) << "nothing changed";

    // The knob's modulationAmount and modulationBipolar reach the slider only through
    // refreshDisplay. Each change there costs one repaint.
    knob.modulationAmount = 0.2f;
    knob.refreshDisplay(0.3f);
    EXPECT_EQ(repainted.size(), 2u);
    EXPECT_EQ(knob.slider.modulationAmount, 0.2f);

    knob.modulationBipolar = true;
    knob.refreshDisplay(0.3f);
    EXPECT_EQ(repainted.size(), 3u);
    EXPECT_TRUE(knob.slider.modulationBipolar);

    knob.modulationSlider.setColour(juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    knob.refreshDisplay(0.3f);
    EXPECT_EQ(repainted.size(), 4u);
    EXPECT_EQ(knob.slider.modulationColour, juce::Colours::red);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    knob.refreshDisplay(nan);
    knob.refreshDisplay(nan);
    // A NaN compares unequal even to the NaN already stored, so both calls count as changes: 4 + 2
    // = 6.
    EXPECT_EQ(repainted.size(), 6u) << "NaN never equals itself";
}
