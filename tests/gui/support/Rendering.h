#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace sorvel_test {

// Renders a component and its children into a transparent image, magnified so
// that arcs a few pixels wide cover whole pixels that can be sampled.
class Rendering
{
public:
    static constexpr float scale = 4.0f;

    explicit Rendering(juce::Component& component)
        : image(juce::Image::ARGB, juce::roundToInt(scale * static_cast<float>(component.getWidth())),
            juce::roundToInt(scale * static_cast<float>(component.getHeight())), true)
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        component.paintEntireComponent(g, false);
    }

    // The rendered colour at a point in the component's coordinates.
    juce::Colour at(juce::Point<float> point) const
    {
        return image.getPixelAt(static_cast<int>(point.x * scale), static_cast<int>(point.y * scale));
    }

    juce::Image image;
};

// Anti-aliasing and premultiplied storage move channels by a few steps.
inline ::testing::AssertionResult coloursNear(juce::Colour actual, juce::Colour expected, int tolerance = 6)
{
    const bool near = std::abs(actual.getAlpha() - expected.getAlpha()) <= tolerance
        && std::abs(actual.getRed() - expected.getRed()) <= tolerance
        && std::abs(actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs(actual.getBlue() - expected.getBlue()) <= tolerance;

    if (near)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString(true) << " is not near "
                                         << expected.toDisplayString(true);
}

} // namespace sorvel_test
