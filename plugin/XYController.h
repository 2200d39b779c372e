#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The X/Y pad: a square that shows two 0..1 values as a dot and turns the
// pointer into four callbacks. It knows no parameter: its owner fills in the
// callbacks and keeps xValue and yValue in step with what they stand for.
//
// A drag is one gesture from its first drag event to the next mouse up; a
// press without movement and a double click start none. Unset callbacks are
// skipped. Message thread only.
class XYController : public juce::Component
{
public:
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    std::function<void()> onDragStart;           // at the first drag event of a gesture
    std::function<void()> onValueChange;         // at every drag event, after the values moved
    std::function<void()> onDragEnd;             // at the mouse up that ends a drag
    std::function<void(int, int)> onDoubleClick; // at a double click, with its press position in pad pixels
    float xValue = 0.0f;                         // 0 at the left edge to 1 at the right edge
    float yValue = 0.0f;                         // 0 at the bottom edge to 1 at the top edge
    bool dragging = false;                       // a drag gesture is in progress
};
