/*
 * Simulates a real mouse on a window by feeding events straight into the window's desktop peer.
 * The constructor puts the window on the desktop at (100, 100) and starts the clock from the
 * current time. Every move, press, release or wheel sets the system mouse position, advances the
 * clock 10 ms and passes the event to the peer in the peer's coordinates. JUCE then routes it to
 * the component under that point. The button state carries over between calls, so a press followed
 * by moves is a drag.
 */
#include "DesktopPointer.h"

namespace sorvel_test {

namespace {

juce::ComponentPeer& putOnDesktop(juce::Component& window)
{
    window.setTopLeftPosition(100, 100);
    window.addToDesktop(0);
    window.setVisible(true);
    // getPeer returns a peer only after addToDesktop. The window therefore goes on the desktop
    // while the peer reference is initialised.
    return *window.getPeer();
}

} // namespace

DesktopPointer::DesktopPointer(juce::Component& windowToShow)
    : window(windowToShow), peer(putOnDesktop(windowToShow)), time(juce::Time::currentTimeMillis())
{ }

DesktopPointer::~DesktopPointer()
{
    // Releasing and then moving away ends any drag or hover before the window leaves the desktop.
    release();
    moveAway();
    window.removeFromDesktop();
}

void DesktopPointer::moveTo(juce::Component& target, juce::Point<int> local)
{
    send(target.localPointToGlobal(local).toFloat());
}

void DesktopPointer::moveAway()
{
    const auto bounds = window.getScreenBounds();
    // 40 pixels beyond the bottom-right corner is outside the window, so nothing in it is hovered.
    send(bounds.getBottomRight().translated(40, 40).toFloat());
}

void DesktopPointer::press()
{
    buttons = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    // Pressing sends the last position again with the left button down, without moving the
    // pointer.
    send(position);
}

void DesktopPointer::release()
{
    // With no button down a release sends nothing, so the destructor can call it every time.
    if (! buttons.isAnyMouseButtonDown())
        return;

    buttons = juce::ModifierKeys();
    send(position);
}

void DesktopPointer::wheel(juce::Component& target, juce::Point<int> local, float deltaY)
{
    position = target.localPointToGlobal(local).toFloat();
    juce::Desktop::setMousePosition(position.roundToInt());
    // Advancing 10 ms per event keeps the timestamps strictly increasing.
    time += 10;
    const juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
    // The wheel event carries no button state and leaves buttons as they were, so it can arrive in
    // the middle of a drag.
    peer.handleMouseWheel(juce::MouseInputSource::mouse, peer.globalToLocal(position), time, details);
}

void DesktopPointer::send(juce::Point<float> screenPosition)
{
    position = screenPosition;
    juce::Desktop::setMousePosition(position.roundToInt());
    time += 10;
    peer.handleMouseEvent(juce::MouseInputSource::mouse, peer.globalToLocal(position), buttons,
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

} // namespace sorvel_test
