#include "Palettes.h"

#include <cstdint>

namespace osk::style {

namespace {

juce::Colour pastel(std::uint32_t argb)
{
    return juce::Colour(argb).withMultipliedSaturation(1.2f);
}

} // namespace

// Defined in this order in one file, so colors is built before modulator_colors.
const std::vector<juce::Colour> colors {
    pastel(0xffffadad),
    pastel(0xffffd6a5),
    pastel(0xfffdffb6),
    pastel(0xffcaffbf),
    pastel(0xff9bf6ff),
    pastel(0xffa0c4ff),
    pastel(0xffffc6ff),
    pastel(0xffbdb2ff),
};

// The modulators take the cool half of the palette.
const std::vector<juce::Colour> modulator_colors { colors.begin() + 4, colors.end() };

} // namespace osk::style
