#include "Palettes.h"

#include <gtest/gtest.h>

TEST(Palettes, ModulatorColoursAreTheLastFourKitColours)
{
    ASSERT_EQ(osk::style::colors.size(), 8u);
    ASSERT_EQ(osk::style::modulator_colors.size(), 4u);

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(osk::style::modulator_colors[i], osk::style::colors[4 + i]) << i;
}
