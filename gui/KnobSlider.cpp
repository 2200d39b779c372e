/*
 * Paints the kit's rotary knob from the look-and-feel's slider bounds, the rotary angles and the
 * four display fields, layer over layer: disc, dim full track, value arc, modulation arc, then the
 * pointer on top. Every arc goes through strokeArc with one centre, so the rings stay concentric.
 */
#include "KnobSlider.h"

#include <algorithm>

namespace osk {

namespace {

// Butt caps end each stroke exactly at its angles, so a zero-length arc draws nothing and the arcs
// don't overrun the track's ends.
void strokeArc(
    juce::Graphics& g, float centreX, float centreY, float radius, float fromAngle, float toAngle, float lineWidth)
{
    juce::Path arc;
    arc.addCentredArc(centreX, centreY, radius, radius, 0.0f, fromAngle, toAngle, true);
    g.strokePath(arc, juce::PathStrokeType(lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

} // namespace

KnobSlider::KnobSlider(juce::Label& valueLabel) : SliderWithExternalLabel(valueLabel) { }

KnobSlider::~KnobSlider() = default;

void KnobSlider::paint(juce::Graphics& g)
{
    // Any non-rotary style returns before drawing anything.
    if (! isRotary())
        return;

    const float alpha = paintAlpha();
    const float position = valuePosition();

    const auto outline = findColour(juce::Slider::rotarySliderOutlineColourId, true).withMultipliedAlpha(alpha);
    const auto fill = findColour(juce::Slider::rotarySliderFillColourId, true).withMultipliedAlpha(alpha);

    const auto bounds = getLookAndFeel().getSliderLayout(*this).sliderBounds.toFloat();
    const float x = bounds.getX();
    const float y = bounds.getY();
    const float w = std::max(0.0f, bounds.getWidth());
    const float h = std::max(0.0f, bounds.getHeight());

    // Angles run clockwise from twelve o'clock.
    const auto rotary = getRotaryParameters();
    const float startAngle = rotary.startAngleRadians;
    const float endAngle = rotary.endAngleRadians;
    const float span = endAngle - startAngle;

    // For 60 by 40 bounds: radius 20, lineWidth 2.5, arcRadius 18.75, so the track's outer edge
    // meets the disc's edge.
    const float radius = 0.5f * std::min(w, h);
    const float lineWidth = 0.125f * radius;
    const float arcRadius = radius - 0.5f * lineWidth;
    const float centreX = x + 0.5f * w;
    const float centreY = y + 0.5f * h;

    g.setColour(outline);
    // The disc is centred along the longer side of the bounds.
    g.fillEllipse(x + 0.5f * (w - 2.0f * radius), y + 0.5f * (h - 2.0f * radius), 2.0f * radius, 2.0f * radius);

    g.setColour(fill.withMultipliedBrightness(0.3f));
    strokeArc(g, centreX, centreY, arcRadius, startAngle, endAngle, lineWidth);

    // The arc may show a value pushed in by the owner (the effective delay
    // time, say); the pointer always shows the slider's own position. NaN and
    // out-of-range display values fall back to the position.
    const float shownValue = (displayValue >= 0.0f && displayValue <= 1.0f) ? displayValue : position;
    g.setColour(fill);
    strokeArc(g, centreX, centreY, arcRadius, startAngle, startAngle + span * shownValue, lineWidth);

    const float modulationWidth = 0.66f * lineWidth;
    const float modulationRadius = radius - lineWidth - 0.5f * modulationWidth;
    // Example with position 0.5 and amount 0.2: unipolar spans 0.5 to 0.7 of the range, bipolar
    // 0.3 to 0.7. Clamping keeps the arc inside the track, and amount 0 gives no arc.
    const float modulationFrom = std::clamp(startAngle + span * (position + modulationAmount), startAngle, endAngle);
    const float modulationTo = std::clamp(
        modulationBipolar ? startAngle + span * (position - modulationAmount) : startAngle + span * position,
        startAngle, endAngle);
    g.setColour(modulationColour.withMultipliedAlpha(alpha));
    strokeArc(g, centreX, centreY, modulationRadius, modulationFrom, modulationTo, modulationWidth);

    // Upright above the centre at angle 0, reaching from radius - lineWidth
    // to 0.6 * radius - lineWidth.
    juce::Path pointer;
    pointer.addRectangle(-0.25f * lineWidth, 0.5f * lineWidth - arcRadius, 0.5f * lineWidth, 0.4f * radius);
    // Rotation comes before translation, so the pointer turns about the knob's centre rather than
    // the component's origin.
    pointer.applyTransform(juce::AffineTransform::rotation(startAngle + span * position).translated(centreX, centreY));
    // The pointer takes the text box's text colour, looked up on this slider alone (false), not
    // inherited from parents.
    g.setColour(findColour(juce::Slider::textBoxTextColourId, false).withMultipliedAlpha(alpha));
    g.fillPath(pointer);
}

} // namespace osk
