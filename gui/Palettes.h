#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace osk::style {

// Eight light pastel colours, saturated by a fifth, offered beside the kit's
// widgets. No widget reads them: widgets take their colours from the look-and-
// feel. Built once when the library loads and never changed.
extern const std::vector<juce::Colour> colors;

// The last four of colors, computed the same way.
extern const std::vector<juce::Colour> modulator_colors;

} // namespace osk::style
