#include "XYController.h"

#include "EditorColours.h"

namespace {

constexpr float dotDiameter = 15.0f;
constexpr float frameThickness = 2.0f;

} // namespace

void XYController::mouseDrag(const juce::MouseEvent& e)
{
    // Movements below the framework's drag threshold keep a press a click.
    if (! e.mouseWasDraggedSinceMouseDown())
        return;

    if (! dragging) {
        dragging = true;
        if (onDragStart)
            onDragStart();
    }

    // The pointer may leave the pad while dragging; the values stay at its edges.
    xValue = juce::jlimit(0.0f, 1.0f, e.position.x / static_cast<float>(getWidth()));
    yValue = 1.0f - juce::jlimit(0.0f, 1.0f, e.position.y / static_cast<float>(getHeight()));

    if (onValueChange)
        onValueChange();

    repaint();
}

void XYController::mouseUp(const juce::MouseEvent&)
{
    if (dragging && onDragEnd)
        onDragEnd();

    dragging = false;
}

void XYController::mouseDoubleClick(const juce::MouseEvent& e)
{
    // The framework reports every further click of a quick series here too;
    // only the second one acts.
    if (! onDoubleClick || e.getNumberOfClicks() != 2)
        return;

    onDoubleClick(juce::roundToInt(e.mouseDownPosition.x), juce::roundToInt(e.mouseDownPosition.y));
}

void XYController::paint(juce::Graphics& g)
{
    using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;
    const auto scheme = editorColours::schemeFor(*this);
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());

    g.fillAll(scheme.getUIColour(UIColour::widgetBackground));

    g.setColour(scheme.getUIColour(UIColour::defaultText));
    const float radius = dotDiameter / 2.0f;
    g.fillEllipse(xValue * width - radius, (1.0f - yValue) * height - radius, dotDiameter, dotDiameter);

    // Drawn inside the pad's edge, over the part of the dot that reaches it.
    g.setColour(scheme.getUIColour(UIColour::outline));
    g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, width, height), frameThickness);
}
