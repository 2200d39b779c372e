/*
 * Paints a bipolar amount inside the largest centred square, whatever the style or layout: a
 * darkened disc, a pie whose sweep follows the value position, then a faint ring just inside the
 * edge.
 */
#include "ModulationAmountSlider.h"

#include <algorithm>

namespace osk {

ModulationAmountSlider::ModulationAmountSlider(juce::Label& amountLabel) : SliderWithExternalLabel(amountLabel) { }

ModulationAmountSlider::~ModulationAmountSlider() = default;

void ModulationAmountSlider::paint(juce::Graphics& g)
{
    const float alpha = paintAlpha();
    const float position = valuePosition();

    const int side = std::min(getWidth(), getHeight());
    // Integer halving keeps the square on whole pixels; an odd leftover goes to the right or
    // bottom.
    const auto x = static_cast<float>((getWidth() - side) / 2);
    const auto y = static_cast<float>((getHeight() - side) / 2);
    const auto diameter = static_cast<float>(side);

    g.setColour(findColour(juce::Slider::rotarySliderOutlineColourId, true).darker(0.5f).withMultipliedAlpha(alpha));
    g.fillEllipse(x, y, diameter, diameter);

    // Sweeps of almost a full turn become a closed circle (the framework's
    // rule), so both ends of the range fill the whole disc.
    const float angle = (2.0f * position - 1.0f) * juce::MathConstants<float>::twoPi;
    juce::Path pie;
    pie.addPieSegment(x, y, diameter, diameter, 0.0f, angle, 0.0f);

    const auto fill = findColour(juce::Slider::rotarySliderFillColourId, true).withMultipliedAlpha(alpha);
    g.setColour(fill);
    g.fillPath(pie);

    // The ring sits one pixel inside the disc; a side under 2 gives size 0.
    const auto ringSide = static_cast<float>(std::max(0, side - 2));
    g.setColour(fill.withMultipliedAlpha(0.5f));
    g.drawEllipse(x + 1.0f, y + 1.0f, ringSide, ringSide, 1.0f);
}

} // namespace osk
