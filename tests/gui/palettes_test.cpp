#include "Palettes.h"

#include <gtest/gtest.h>

TEST(Palettes, KitColoursAreTheEightPastelsAndModulatorsTheLastFour)
{
    // The pastels after their saturation is raised by a fifth, as the
    // framework rounds it, written out.
    const juce::uint32 kit[]
        = { 0xffff9d9du, 0xffffce93u, 0xfffdffa7u, 0xffbfffb2u, 0xff87f4ffu, 0xff8db8ffu, 0xffffbbffu, 0xffb0a3ffu };
    ASSERT_EQ(osk::style::colors.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(osk::style::colors[i].getARGB(), kit[i]) << i;

    ASSERT_EQ(osk::style::modulator_colors.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(osk::style::modulator_colors[i].getARGB(), kit[4 + i]) << i;
}
