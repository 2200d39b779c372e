/*
 * Drives a real knob inside a desktop window with a simulated pointer and checks which of its
 * three stacked labels is the only one visible: name, value or modulation. The fixture puts a 72
 * by 72 knob into a window whose wheel handler counts the events that reach it. It sets the slider
 * to 0.5 without notifying and parks the pointer outside the window. Each test moves, presses,
 * releases or wheels the pointer through DesktopPointer, then asks shows() for the expected label.
 * Together the tests cover hover, drag, value changes from elsewhere, inline editing, the
 * modulation slider and wheel pass-through.
 */
#include "EditorColours.h"
#include "Knob.h"
#include "support/DesktopPointer.h"

#include <gtest/gtest.h>

namespace {

// A window that counts the wheel events handed up to it.
struct Window : juce::Component {
    // 200 by 200 leaves (150, 150) inside the window but outside the knob, which covers (20, 20)
    // to (92, 92).
    Window() { setSize(200, 200); }
    // Only counts. The wheel test uses the count to prove that the knob hands each wheel event on
    // to its parent.
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }
    int wheelEvents = 0;
};

// A 72 by 72 knob at (20, 20) in a window on the desktop, under the editor's
// colour scheme, with the pointer outside the window.
class KnobLabelVisibility : public ::testing::Test
{
protected:
    KnobLabelVisibility()
    {
        // The look and feel goes on the window before the knob is added, so the knob and its
        // children draw with the editor scheme's colours.
        window.setLookAndFeel(&lookAndFeel);
        window.addAndMakeVisible(knob);
        knob.setBounds(20, 20, 72, 72);
        knob.slider.setRange(0.0, 1.0);
        knob.slider.setValue(0.5, juce::dontSendNotification);
        // Starting with the pointer outside the window means no hover at the start, so every test
        // begins with the name label showing.
        pointer.moveAway();
    }

    ~KnobLabelVisibility() override { window.setLookAndFeel(nullptr); }

    // Names the label a test expects to be the only visible one.
    enum class Shown { name, value, modulation };

    ::testing::AssertionResult shows(Shown expected) const
    {
        // Succeeds only when exactly one label is visible and it is the expected one. Two visible
        // labels fail even if one of them matches, and the failure message lists all three flags.
        const bool name = knob.nameLabel.isVisible();
        const bool value = knob.valueLabel.isVisible();
        const bool modulation = knob.modulationLabel.isVisible();
        const int visible = int(name) + int(value) + int(modulation);

        if (visible == 1
            && ((expected == Shown::name && name) || (expected == Shown::value && value)
                || (expected == Shown::modulation && modulation)))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure()
            << "visible labels: name " << name << ", value " << value << ", modulation " << modulation;
    }

    // corner and strip are in the knob's coordinates. The strip point's y of 64 falls in the 16
    // high label strip that starts at y 56 on a 72 by 72 knob. The corner at (3, 3) lies where the
    // hidden corner buttons would be.
    static constexpr juce::Point<int> corner { 3, 3 };         // empty corner of the knob
    static constexpr juce::Point<int> sliderCentre { 22, 22 }; // in the slider's coordinates
    static constexpr juce::Point<int> strip { 36, 64 };        // the label strip, in the knob's coordinates

    juce::LookAndFeel_V4 lookAndFeel { editorColours::scheme() };
    Window window;
    osk::Knob knob { "Wet" };
    sorvel_test::DesktopPointer pointer { window };
};

} // namespace

TEST_F(KnobLabelVisibility, PointerOverAnyPartOfTheKnobShowsTheValueInPlaceOfTheName)
{
    struct Case {
        const char* what;
        juce::Component& target;
        juce::Point<int> point;
    };
    const Case cases[] = {
        { "empty corner", knob, corner },
        { "slider", knob.slider, sliderCentre },
        { "name label", knob, strip },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the state the previous case left after its final move into the
        // window.
        ASSERT_TRUE(shows(Shown::name));

        pointer.moveTo(c.target, c.point);
        EXPECT_TRUE(shows(Shown::value));

        // Now the name is hidden, so the strip point lands on the value label. The value must stay
        // and not flip back to the name.
        pointer.moveTo(knob, strip);
        EXPECT_TRUE(shows(Shown::value)) << "still over the knob, now on the value label";

        pointer.moveTo(window, { 150, 150 });
        EXPECT_TRUE(shows(Shown::name)) << "left into the window";
    }
}

TEST_F(KnobLabelVisibility, DragShowsTheValueUntilReleasedOutsideTheKnob)
{
    pointer.moveTo(knob.slider, sliderCentre);
    pointer.press();
    // Dragging 30 pixels up from the centre raises the value above 0.5.
    pointer.moveTo(knob.slider, sliderCentre.translated(0, -30));
    EXPECT_GT(knob.slider.getValue(), 0.5);
    EXPECT_TRUE(shows(Shown::value));

    // The button is still down, so leaving the knob keeps the value showing.
    pointer.moveTo(window, { 150, 150 });
    EXPECT_TRUE(shows(Shown::value)) << "dragging outside the knob";

    pointer.release();
    EXPECT_TRUE(shows(Shown::name));
}

TEST_F(KnobLabelVisibility, ValueChangeFromElsewhereShowsTheNameUnlessThePointerIsOnTheSlider)
{
    struct Case {
        const char* what;
        juce::Component& target;
        juce::Point<int> point;
        Shown expected;
    };
    const Case cases[] = {
        { "pointer away", window, { 150, 150 }, Shown::name },
        { "pointer on the knob's corner", knob, corner, Shown::name },
        { "pointer on the slider", knob.slider, sliderCentre, Shown::value },
    };

    // Each case adds 0.1 (0.2, 0.3, 0.4), so every setValue is a real change from the fixture's
    // 0.5 and notifies listeners.
    double value = 0.1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pointer.moveTo(c.target, c.point);

        // As a parameter attachment does on host automation.
        knob.slider.setValue(value += 0.1, juce::sendNotificationSync);

        // Only a pointer on the slider itself keeps the value. On the knob's corner the change
        // brings the name back, even though hovering there alone would show the value.
        EXPECT_TRUE(shows(c.expected));
    }
}

TEST_F(KnobLabelVisibility, EditedValueLabelStaysWhileThePointerLeavesAndClosingShowsTheName)
{
    struct Case {
        const char* what;
        bool discard; // as escape does; return and focus loss commit
        double expectedValue;
    };
    const Case cases[] = {
        { "committed", false, 0.25 },
        { "cancelled", true, 0.5 },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting to 0.5 each case lets the cancelled case check that the value did not move.
        knob.slider.setValue(0.5, juce::sendNotificationSync);
        pointer.moveTo(knob, strip);
        pointer.press();
        pointer.release();
        ASSERT_TRUE(knob.valueLabel.isBeingEdited()) << "one click opens the editor";

        // Leaving the knob would normally restore the name. An open editor keeps the value label
        // up.
        pointer.moveTo(window, { 150, 150 });
        EXPECT_TRUE(shows(Shown::value));
        ASSERT_TRUE(knob.valueLabel.isBeingEdited());

        knob.valueLabel.getCurrentTextEditor()->setText("0.25", false);
        // Discarding leaves the slider at 0.5. Committing parses "0.25" through the label and sets
        // the slider to 0.25.
        knob.valueLabel.hideEditor(c.discard);

        EXPECT_FALSE(knob.valueLabel.isBeingEdited());
        EXPECT_TRUE(shows(Shown::name));
        EXPECT_DOUBLE_EQ(knob.slider.getValue(), c.expectedValue);
    }
}

TEST_F(KnobLabelVisibility, TurningTheModulationSliderShowsItsLabelTintedTowardsTheText)
{
    knob.slider.setValue(0.5, juce::sendNotificationSync);
    // The modulation slider starts hidden, so the test gives it a range of -1 to 1, centred on 0,
    // and shows it.
    knob.modulationSlider.setRange(-1.0, 1.0);
    knob.modulationSlider.setVisible(true);
    const juce::Point<int> modulationCentre { 11, 11 };

    pointer.moveTo(knob.modulationSlider, modulationCentre);
    EXPECT_TRUE(shows(Shown::value)) << "hovering follows the hover rule";

    // A wheel delta of 0.5 turns the modulation slider above 0, and that switches the strip to the
    // modulation label.
    pointer.wheel(knob.modulationSlider, modulationCentre, 0.5f);
    EXPECT_GT(knob.modulationSlider.getValue(), 0.0);
    EXPECT_TRUE(shows(Shown::modulation));

    // Half way between the scheme's highlighted fill and its default text.
    const auto tint = juce::Colour(0xff68bd84).interpolatedWith(juce::Colour(0xffdedede), 0.5f);
    EXPECT_EQ(knob.modulationLabel.findColour(juce::Label::textColourId), tint);

    // The press happens where the wheel left the pointer, because DesktopPointer remembers the
    // last position.
    pointer.press();
    pointer.moveTo(knob.modulationSlider, modulationCentre.translated(0, -20));
    EXPECT_TRUE(shows(Shown::modulation)) << "dragging";
    pointer.moveTo(knob.modulationSlider, modulationCentre);
    pointer.release();
    // Releasing ends the drag, and the pointer still over the knob brings back the value.
    EXPECT_TRUE(shows(Shown::value)) << "the end of a drag falls back to the hover rule";
}

TEST_F(KnobLabelVisibility, WheelOverTheKnobUpdatesTheLabelsAndReachesItsParent)
{
    pointer.moveTo(knob.slider, sliderCentre);
    pointer.wheel(knob.slider, sliderCentre, 0.5f);
    EXPECT_GT(knob.slider.getValue(), 0.5) << "the slider turns";
    EXPECT_TRUE(shows(Shown::value));
    // A single wheel event both turns the slider and reaches the window.
    EXPECT_EQ(window.wheelEvents, 1);

    const double turned = knob.slider.getValue();
    pointer.moveTo(knob, corner);
    pointer.wheel(knob, corner, 0.5f);
    // Over the empty corner the wheel turns nothing, yet the window still counts it. The name
    // shows because the pointer is not on the slider.
    EXPECT_EQ(knob.slider.getValue(), turned) << "off the slider nothing turns";
    EXPECT_TRUE(shows(Shown::name)) << "the turning rule: the pointer is not on the slider";
    EXPECT_EQ(window.wheelEvents, 2);
}
