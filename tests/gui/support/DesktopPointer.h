#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sorvel_test {

// Puts a component on the desktop of the (virtual) display as a borderless
// window and drives the framework's main mouse source over it through the
// window's peer, as the platform does for a user's pointer. The platform
// pointer is moved to the same place first, so hover tests of components
// (isMouseOver, isMouseOverOrDragging) see what a user's pointer would.
//
// Every event time is a little later than the one before, so a press and a
// release make a click, not a long press. The display has one pointer: tests
// using this must not run at the same time as each other.
class DesktopPointer
{
public:
    explicit DesktopPointer(juce::Component& window);
    ~DesktopPointer();

    // Moves to a point in the target's coordinates: a hover, or a drag while
    // the button is down.
    void moveTo(juce::Component& target, juce::Point<int> local);

    // Moves to a point of the screen outside the window.
    void moveAway();

    void press();
    void release();

    // One wheel event over a point in the target's coordinates.
    void wheel(juce::Component& target, juce::Point<int> local, float deltaY);

private:
    void send(juce::Point<float> screenPosition);

    juce::Component& window;
    juce::ComponentPeer& peer;
    juce::ModifierKeys buttons;
    juce::Point<float> position; // last screen position sent
    juce::int64 time;            // milliseconds of the last event sent
};

} // namespace sorvel_test
