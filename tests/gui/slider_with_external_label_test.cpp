/*
 * Tests a slider that shows its value in a separate label and reads edits back from it. Its value
 * snaps to what its text shows. Typed text is accepted only when it lies more than half a shown
 * step from the current value. The wheel moves in fine steps when a swap key is held or velocity
 * mode is on, but not both. Wheel events are built by hand with wheelEvent and passed straight to
 * mouseWheelMove, so no window is needed.
 */
#include "SliderWithExternalLabel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Records the value every slider listener sees, as a parameter attachment
// would take it.
struct ValueRecorder : juce::Slider::Listener {
    void sliderValueChanged(juce::Slider* slider) override { lastSeen = slider->getValue(); }
    // Starts at -1 so a listener that never fired shows up in the value.
    double lastSeen = -1.0;
};

// Builds a single-click mouse event on the main mouse source at local (0, 0), stamped with the
// given milliseconds. The target serves as both event component and originator.
juce::MouseEvent wheelEvent(juce::Component& target, juce::ModifierKeys mods, juce::int64 millis)
{
    const juce::Time time(millis);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, mods,
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &target, &target, time, {}, time, 1, false);
}

} // namespace

TEST(SliderWithExternalLabel, ContinuousValueSnapsToTheValueOfItsCoarserText)
{
    juce::Label label;
    osk::SliderWithExternalLabel slider(label);
    slider.setRange(0.0, 1.0);
    slider.textFromValueFunction = [](double value) { return juce::String(value, 2); };
    slider.valueFromTextFunction = [](const juce::String& text) { return text.getDoubleValue(); };
    ValueRecorder recorder;
    slider.addListener(&recorder);

    // 0.123456 formats as "0.12", which parses back to 0.12. The recorder sees 0.12 too, so
    // listeners receive the snapped value, not the raw one.
    slider.setValue(0.123456, juce::sendNotificationSync);

    EXPECT_EQ(label.getText(), "0.12");
    EXPECT_DOUBLE_EQ(slider.getValue(), 0.12);
    EXPECT_DOUBLE_EQ(recorder.lastSeen, 0.12);
    slider.removeListener(&recorder);
}

TEST(SliderWithExternalLabel, TypedTextSetsTheValueWhenItDiffersByMoreThanHalfAShownStep)
{
    struct Case {
        const char* typed;
        double expected;
    };
    // A whole-number slider at 3 shows no decimals: the threshold is 0.5.
    const Case cases[] = {
        { "4", 4.0 },   // the neighbouring value
        { "2", 2.0 },   // on either side
        { "5", 5.0 },   // two steps away
        { "3", 3.0 },   // the text the label already shows
        { "3.4", 3.0 }, // within the rounding of the text "3"
        { "3.6", 4.0 }, // beyond it, snapped to the interval
        { "+8", 8.0 },  // the slider's own parser
        { "42", 10.0 }, // clamped to the range
        { "abc", 0.0 }, // no digits parse as 0
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        juce::Label label;
        osk::SliderWithExternalLabel slider(label);
        // An interval of 1 makes the text a whole number with no decimals, so half a shown step is
        // 0.5.
        slider.setRange(0.0, 10.0, 1.0);
        slider.setValue(3.0, juce::sendNotificationSync);
        ASSERT_EQ(label.getText(), "3");

        // What the label does when the user commits an edit.
        label.setText(c.typed, juce::sendNotificationSync);

        // For example, "3.4" is 0.4 from 3, within half a step, so the value stays at 3.
        EXPECT_EQ(slider.getValue(), c.expected);
    }
}

TEST(SliderWithExternalLabel, WheelIsFineWhileASwapKeyIsHeldOrVelocityModeIsOnButNotBoth)
{
    struct Case {
        const char* what;
        bool velocityMode;
        bool swappable;
        int mods;
        float deltaX, deltaY;
        double expectedMove; // proportion of the range; the framework moves 0.15 per unit of delta
    };
    const int ctrl = juce::ModifierKeys::ctrlModifier;
    const int alt = juce::ModifierKeys::altModifier;
    const int shift = juce::ModifierKeys::shiftModifier;
    // A delta of 0.2 moves the plain wheel 0.15 × 0.2 = 0.03 of the range, and fine steps move a
    // tenth of that, 0.003. Velocity mode with a swap key held cancels out, so the move is plain
    // again.
    const Case cases[] = {
        { "no key", false, true, 0, 0.0f, 0.2f, 0.03 },
        { "ctrl", false, true, ctrl, 0.0f, 0.2f, 0.003 },
        { "alt", false, true, alt, 0.0f, 0.2f, 0.003 },
        { "shift is no swap key", false, true, shift, 0.0f, 0.2f, 0.03 },
        { "not swappable", false, false, ctrl, 0.0f, 0.2f, 0.03 },
        { "velocity mode, no key", true, true, 0, 0.0f, 0.2f, 0.003 },
        { "velocity mode, ctrl", true, true, ctrl, 0.0f, 0.2f, 0.03 },
        { "fine, larger horizontal delta moves unscaled", false, true, ctrl, -0.1f, 0.2f, 0.015 },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        juce::Label label;
        osk::SliderWithExternalLabel slider(label);
        slider.setRange(0.0, 1.0);
        slider.setValue(0.5, juce::dontSendNotification);
        slider.setVelocityBasedMode(c.velocityMode);
        // The last argument decides whether a key may swap the mode. With false, ctrl stays a
        // plain step.
        slider.setVelocityModeParameters(1.0, 1, 0.0, c.swappable);

        juce::MouseWheelDetails wheel {};
        wheel.deltaX = c.deltaX;
        wheel.deltaY = c.deltaY;
        slider.mouseWheelMove(wheelEvent(slider, juce::ModifierKeys(c.mods), 1000), wheel);

        EXPECT_NEAR(slider.getValue() - 0.5, c.expectedMove, 1e-6);
    }
}

TEST(SliderWithExternalLabel, FineWheelStillMovesAWholeIntervalPerEvent)
{
    juce::Label label;
    osk::SliderWithExternalLabel slider(label);
    slider.setRange(0.0, 100.0, 1.0);
    slider.setValue(50.0, juce::dontSendNotification);

    juce::MouseWheelDetails wheel {};
    // A fine step would move 0.15 × 0.01 / 10 × 100 = 0.015, far below the interval of 1. The
    // slider is still expected to move a full step, to 51.
    wheel.deltaY = 0.01f;
    slider.mouseWheelMove(wheelEvent(slider, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), 1000), wheel);

    EXPECT_EQ(slider.getValue(), 51.0);
    EXPECT_EQ(label.getText(), "51");
}
