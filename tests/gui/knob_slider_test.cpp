/*
 * Renders a 45 by 45 knob slider under a fixed colour scheme and samples its pixels. It checks
 * five painted parts: a dark disc, a dimmed track, a value arc in the fill colour, a pointer line,
 * and a modulation arc inside the value arc. at() turns a proportion of the rotary range into an
 * angle between 1.2π and 2.8π and combines it with a radius from the centre, so probes follow the
 * arcs. Tests vary the slider's value, displayValue, modulation fields, enabled state and style,
 * and compare each sample with coloursNear.
 */
#include "KnobSlider.h"
#include "support/Rendering.h"
#include "support/SchemedSlider.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using sorvel_test::coloursNear;
using sorvel_test::Rendering;

const juce::Colour fill { 0xff68bd84 };
// The track is the fill at 30% brightness, so the unlit part of the arc can be told apart from the
// lit part.
const juce::Colour track = fill.withMultipliedBrightness(0.3f);
const juce::Colour disc { 0xff404040 };
const juce::Colour pointer { 0xffdedede };
const juce::Colour modulation { 0xffff0000 };

// The knob slider the editor's 72 by 72 knobs hold: 45 by 45, the
// framework's default angles.
class KnobSliderPaint : public sorvel_test::SchemedSlider<osk::KnobSlider, 45>
{
protected:
    // A point at a proportion of the rotary range and a radius from the centre.
    static juce::Point<float> at(float proportion, float radius)
    {
        // In JUCE angles, 0 is twelve o'clock and angles grow clockwise. So 1.2π to 2.8π sweeps
        // 288 degrees with the gap centred on π (six o'clock), and proportion 0.5 gives 2π,
        // straight up.
        const float start = 1.2f * juce::MathConstants<float>::pi;
        const float end = 2.8f * juce::MathConstants<float>::pi;
        return centre.getPointOnCircumference(radius, start + (end - start) * proportion);
    }

    // The value arc's centre line lies 21.09375 from the centre, and its inner edge at 19.6875.
    static constexpr float arcRadius = 21.09375f;         // radius 22.5 less half the 2.8125 line
    // 19.6875 less half of 1.85625 gives 18.759375, so the modulation arc touches the value arc
    // from the inside.
    static constexpr float modulationRadius = 18.759375f; // inside the value arc, 1.85625 wide
    static inline const juce::Point<float> centre { 22.5f, 22.5f };
};

} // namespace

TEST_F(KnobSliderPaint, DrawsDiscTrackValueArcAndPointerAtTheSlidersPosition)
{
    slider.setValue(0.5);
    const Rendering rendering(slider);

    EXPECT_TRUE(coloursNear(rendering.at(at(0.25f, arcRadius)), fill));
    EXPECT_TRUE(coloursNear(rendering.at(at(0.75f, arcRadius)), track));
    // Angle π is six o'clock, inside the gap between the ends of the range, so only the disc shows
    // there.
    EXPECT_TRUE(
        coloursNear(rendering.at(centre.getPointOnCircumference(arcRadius, juce::MathConstants<float>::pi)), disc))
        << "the track leaves a gap at six o'clock";
    EXPECT_TRUE(coloursNear(rendering.at(at(0.25f, 14.0f)), disc));
    // (22.5, 7.5) is 15 pixels above the centre, on the pointer line at value 0.5.
    EXPECT_TRUE(coloursNear(rendering.at({ 22.5f, 7.5f }), pointer)) << "half way points straight up";
    // (22.5, 14.5) is 8 pixels above the centre and still disc, so the pointer ends before
    // reaching the middle.
    EXPECT_TRUE(coloursNear(rendering.at({ 22.5f, 14.5f }), disc)) << "the pointer stops short of the centre";
    // (1, 1) lies outside the disc's circle, so that pixel stays fully transparent.
    EXPECT_EQ(rendering.at({ 1.0f, 1.0f }).getAlpha(), 0);
}

TEST_F(KnobSliderPaint, DisplayValueInRangeMovesTheValueArcButNeverThePointer)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float displayValue;
        float arcEnd; // where the value arc is expected to end
    };
    // Display values outside 0 to 1, including the initial -1 and NaN, fall back to the slider's
    // own 0.5. Values inside that range move only the arc.
    const Case cases[] = {
        { "initial -1 follows the slider", -1.0f, 0.5f },
        { "just below 0 follows the slider", -0.01f, 0.5f },
        { "above 1 follows the slider", 1.01f, 0.5f },
        { "NaN follows the slider", nan, 0.5f },
        { "0 draws no arc", 0.0f, 0.0f },
        { "1 draws the whole track", 1.0f, 1.0f },
        { "0.25", 0.25f, 0.25f },
        { "0.75", 0.75f, 0.75f },
    };

    slider.setValue(0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        slider.displayValue = c.displayValue;
        const Rendering rendering(slider);

        for (const float probe : { 0.1f, 0.4f, 0.6f, 0.9f }) {
            SCOPED_TRACE(probe);
            // Probes before arcEnd must show fill and those after it show track. With arcEnd 0
            // every probe is track; with arcEnd 1 every probe is fill.
            EXPECT_TRUE(coloursNear(rendering.at(at(probe, arcRadius)), probe < c.arcEnd ? fill : track));
        }
        // In every case the pointer stays at the slider's 0.5, and a quarter-range probe at the
        // same radius shows disc.
        EXPECT_TRUE(coloursNear(rendering.at(at(0.5f, 15.0f)), pointer));
        EXPECT_TRUE(coloursNear(rendering.at(at(0.25f, 15.0f)), disc));
    }
}

TEST_F(KnobSliderPaint, ModulationArcRunsFromThePositionAndStopsAtTheEndsOfTheRange)
{
    struct Case {
        const char* what;
        float position, amount;
        bool bipolar;
        juce::Colour colour;
        std::vector<float> inside, outside; // probes along the modulation arc's radius
    };
    // At 0.9 upwards by 0.3 the arc would reach 1.2, but it stops at 1. At 0.1 both ways by 0.3 it
    // spans -0.2 to 0.4, clamped to 0 to 0.4, so 0.35 is lit and 0.45 is not. A transparent colour
    // draws nothing, whatever the amount.
    const Case cases[] = {
        { "upwards, clamped at the end", 0.9f, 0.3f, false, modulation, { 0.95f, 0.99f }, { 0.85f, 0.6f } },
        { "both sides, clamped at the start", 0.1f, 0.3f, true, modulation, { 0.01f, 0.05f, 0.15f, 0.35f }, { 0.45f } },
        { "upwards only", 0.5f, 0.2f, false, modulation, { 0.55f, 0.65f }, { 0.45f, 0.75f } },
        { "both sides", 0.5f, 0.2f, true, modulation, { 0.35f, 0.45f, 0.55f, 0.65f }, { 0.25f, 0.75f } },
        { "no amount", 0.5f, 0.0f, true, modulation, {}, { 0.45f, 0.55f } },
        { "the initial transparent colour", 0.5f, 0.3f, true, juce::Colour(0x00000000), {}, { 0.3f, 0.7f } },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        slider.setValue(c.position);
        slider.modulationAmount = c.amount;
        slider.modulationBipolar = c.bipolar;
        slider.modulationColour = c.colour;
        const Rendering rendering(slider);

        for (const float probe : c.inside)
            EXPECT_TRUE(coloursNear(rendering.at(at(probe, modulationRadius)), modulation)) << probe;
        for (const float probe : c.outside)
            EXPECT_TRUE(coloursNear(rendering.at(at(probe, modulationRadius)), disc)) << probe;
    }
}

TEST_F(KnobSliderPaint, DrawsEveryPartAtHalfAlphaWhenItOrAnAncestorIsDisabled)
{
    const auto half = [](juce::Colour c) { return c.withMultipliedAlpha(0.5f); };
    const auto halfDisc = half(disc);
    // The expected arc colour stacks fill over track over disc, each at half alpha, so the test
    // expects the fill to be drawn on top of the track.
    const auto halfPointer = halfDisc.overlaidWith(half(pointer));
    const auto halfValueArc = halfDisc.overlaidWith(half(track)).overlaidWith(half(fill));

    // Disabling the slider and disabling only its parent must give the same half-alpha drawing.
    for (const bool parentDisabled : { false, true }) {
        SCOPED_TRACE(parentDisabled ? "parent disabled" : "slider disabled");
        juce::Component parent;
        parent.addAndMakeVisible(slider);
        if (parentDisabled)
            parent.setEnabled(false);
        else
            slider.setEnabled(false);
        slider.setValue(0.5);

        const Rendering rendering(slider);

        EXPECT_TRUE(coloursNear(rendering.at(at(0.25f, 8.0f)), halfDisc));
        EXPECT_TRUE(coloursNear(rendering.at(at(0.5f, 15.0f)), halfPointer));
        EXPECT_TRUE(coloursNear(rendering.at(at(0.25f, arcRadius)), halfValueArc));

        // The local parent dies at the end of the iteration, so the slider is detached and
        // re-enabled for the next case.
        parent.removeChildComponent(&slider);
        slider.setEnabled(true);
    }
}

TEST_F(KnobSliderPaint, DrawsNothingOfItsOwnInALinearStyle)
{
    // In a linear style every pixel's alpha must stay 0.
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setValue(0.5);
    const Rendering rendering(slider);

    for (int y = 0; y < rendering.image.getHeight(); ++y)
        for (int x = 0; x < rendering.image.getWidth(); ++x)
            ASSERT_EQ(rendering.image.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
}
