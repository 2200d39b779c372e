/*
 * Renders a 22 by 22 modulation amount slider and samples the pixels of its pie. The pie is a
 * darker disc, a ring in the pie colour at half alpha, and a wedge that starts at twelve o'clock.
 * The wedge sweeps clockwise for values above 0.5 and counter-clockwise below it, and it fills the
 * whole disc at 0 and at 1. Further tests cover half-alpha drawing when disabled and where the
 * square sits inside a wider slider.
 */
#include "ModulationAmountSlider.h"
#include "support/Rendering.h"
#include "support/SchemedSlider.h"

#include <gtest/gtest.h>

namespace {

using sorvel_test::coloursNear;
using sorvel_test::Rendering;

const juce::Colour pie { 0xff68bd84 };
const juce::Colour disc = juce::Colour(0xff404040).darker(0.5f); // 0xff2a2a2a

// The pie the editor's 72 by 72 knobs would hold: 22 by 22.
using ModulationPiePaint = sorvel_test::SchemedSlider<osk::ModulationAmountSlider, 22>;

} // namespace

TEST_F(ModulationPiePaint, PieGrowsClockwiseAboveTheMiddleAndCounterClockwiseBelowIt)
{
    struct Case {
        double value;
        bool rightFilled, leftFilled;
    };
    // The probes sit 5.5 pixels either side of the centre x of 11, one above and one below the
    // middle. Each pair therefore tests one half of the disc.
    const Case cases[] = {
        { 0.5, false, false }, // no sweep: only the disc and ring
        { 0.75, true, false }, // twelve o'clock clockwise to six
        { 0.25, false, true }, // twelve o'clock counter-clockwise to six
        { 0.0, true, true },   // a full turn closes into the whole disc
        { 1.0, true, true },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        slider.setValue(c.value);
        const Rendering rendering(slider);

        EXPECT_TRUE(coloursNear(rendering.at({ 16.5f, 6.0f }), c.rightFilled ? pie : disc));
        EXPECT_TRUE(coloursNear(rendering.at({ 16.5f, 16.0f }), c.rightFilled ? pie : disc));
        EXPECT_TRUE(coloursNear(rendering.at({ 5.5f, 6.0f }), c.leftFilled ? pie : disc));
        EXPECT_TRUE(coloursNear(rendering.at({ 5.5f, 16.0f }), c.leftFilled ? pie : disc));
    }
}

TEST_F(ModulationPiePaint, RingIsThePieColourAtHalfItsAlpha)
{
    slider.setValue(0.5);
    const Rendering rendering(slider);

    const auto ringOverDisc = disc.overlaidWith(pie.withMultipliedAlpha(0.5f));
    // (11, 1) and (21, 11) lie 10 pixels from the centre, on the ring. (11, 4) is 7 from the
    // centre, inside the ring, and shows bare disc.
    EXPECT_TRUE(coloursNear(rendering.at({ 11.0f, 1.0f }), ringOverDisc));
    EXPECT_TRUE(coloursNear(rendering.at({ 21.0f, 11.0f }), ringOverDisc));
    EXPECT_TRUE(coloursNear(rendering.at({ 11.0f, 4.0f }), disc));
}

TEST_F(ModulationPiePaint, DrawsAtHalfAlphaWhenDisabled)
{
    slider.setValue(0.75);
    slider.setEnabled(false);
    const Rendering rendering(slider);

    const auto halfDisc = disc.withMultipliedAlpha(0.5f);
    // At 0.75 only the right half is filled, so the left probe is half-alpha disc and the right
    // probe is half-alpha pie over it.
    EXPECT_TRUE(coloursNear(rendering.at({ 5.5f, 11.0f }), halfDisc));
    EXPECT_TRUE(coloursNear(rendering.at({ 16.5f, 11.0f }), halfDisc.overlaidWith(pie.withMultipliedAlpha(0.5f))));
}

TEST_F(ModulationPiePaint, UsesTheLargestSquareCentredWithTruncatedOffsets)
{
    struct Case {
        int width;
        bool leftColumnCovered;
    };
    const Case cases[] = {
        { 22, true },  // the square fills the slider
        { 23, true },  // (23 - 22) / 2 truncates to 0
        { 24, false }, // one pixel in from the left
    };

    slider.setValue(0.0); // the whole disc filled
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        slider.setSize(c.width, 22);
        const Rendering rendering(slider);

        // x 0.3 is in the leftmost column, which the square covers only when its offset truncates
        // to 0.
        EXPECT_EQ(rendering.at({ 0.3f, 11.0f }).getAlpha() > 0, c.leftColumnCovered);
        // Integer division gives offset 0 for widths 22 and 23, and 1 for width 24.
        const float centreX = static_cast<float>((c.width - 22) / 2) + 11.0f;
        EXPECT_TRUE(coloursNear(rendering.at({ centreX, 11.0f }), pie));
    }
}
