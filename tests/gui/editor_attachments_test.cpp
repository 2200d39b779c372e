/*
 * Drives the plugin editor's knobs, seed stepper, tempo switch, typed values and XY pad against
 * the processor's parameters in both directions. A control moved in the editor must set its
 * parameter. A parameter changed through the host path must move its control, at once when the
 * change is on this thread and through the message loop when it is on another. Pointer actions go
 * through DesktopPointer so that clicks and drags reach the components as a user's would. The last
 * test closes the editor while automation runs on another thread and passes only if nothing
 * reaches it afterwards.
 */
#include "support/DesktopPointer.h"
#include "support/EditorUnderTest.h"
#include "support/MessageLoop.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using sorvel_test::EditorUnderTest;

class EditorAttachments : public EditorUnderTest
{
protected:
    osk::Knob& delayKnob() const { return knob("Time"); }

    // The delay knob shows the note value exactly when its slider has the
    // note parameter's range of 31 choices.
    bool delayKnobShowsNotes() const { return delayKnob().slider.getMaximum() == 30.0; }

    // One of the seed stepper's two buttons by its text, or null.
    juce::Button* seedButton(const juce::String& text) const
    {
        // Looks only at the Seed slider's direct children and matches the button's text exactly.
        for (auto* child : knob("Seed").slider.getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
                return button;
        return nullptr;
    }

    juce::String delayKnobText() const
    {
        auto& slider = delayKnob().slider;
        // The text the slider would show for its current value, either seconds or a note name.
        return slider.getTextFromValue(slider.getValue());
    }

    // Types into a knob's value label as a user does: the pointer comes over
    // the knob, which shows the value label, a click opens the label's editor,
    // the text replaces what it shows and Return commits it. Edits in a row
    // click the label's two halves in turn: two clicks on one spot so soon
    // after each other would make a double click.
    void typeInto(sorvel_test::DesktopPointer& pointer, osk::Knob& knob, const juce::String& text)
    {
        auto& label = knob.valueLabel;
        // Toggled before each click, so edits in a row alternate between a quarter and three
        // quarters of the label's width.
        clickRight = ! clickRight;
        const auto area = label.getLocalBounds();
        // Moving away first makes the next move an entry over the knob, which is what shows its
        // value label.
        pointer.moveAway();
        pointer.moveTo(label, { clickRight ? area.getWidth() * 3 / 4 : area.getWidth() / 4, area.getCentreY() });
        pointer.press();
        pointer.release();
        auto* textEditor = label.getCurrentTextEditor();
        // An ASSERT in a void helper only returns from the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_NE(textEditor, nullptr);
        textEditor->setText(text);
        textEditor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));

        // The text editor hands Return to the label through the message loop.
        for (int wait = 0; wait < 200 && label.getCurrentTextEditor() != nullptr; ++wait)
            sorvel_test::runMessageLoopFor(5);
        // The wait above gives up after 200 rounds of 5 ms, one second; an editor still open after
        // that fails here.
        EXPECT_EQ(label.getCurrentTextEditor(), nullptr);
    }

    bool clickRight = false;
};

// Counts the value changes a parameter reports to its host's listeners.
struct ParameterChangeCounter : juce::AudioProcessorParameter::Listener {
    // Registers in its constructor and unregisters in its destructor, so a counter scoped to one
    // case counts only that case's changes and leaves no listener behind.
    explicit ParameterChangeCounter(juce::AudioProcessorParameter& p) : parameter(p) { parameter.addListener(this); }
    ~ParameterChangeCounter() override { parameter.removeListener(this); }
    void parameterValueChanged(int, float) override { ++count; }
    void parameterGestureChanged(int, bool) override { }

    juce::AudioProcessorParameter& parameter;
    int count = 0;
};

} // namespace

TEST_F(EditorAttachments, TurningAKnobSetsItsParameterAndAParameterChangeTurnsItsKnob)
{
    struct Case {
        const char* knob;
        juce::RangedAudioParameter* parameter;
        double knobValue;
        float parameterValue;
    };
    const Case cases[] = {
        { "Seed", processor.seedParameter, 1234.0, 1234.0f },
        { "Animate", processor.animateParameter, 0.3, 0.3f },
        { "Intensity", processor.intensityParameter, 0.9, 0.9f },
        { "X", processor.xParameter, 0.2, 0.2f },
        { "Time", processor.delaySecondsParameter, 1.5, 1.5f },
        { "Warp", processor.delayTimeWarpParameter, 0.4, 0.4f },
        { "Y", processor.yParameter, 0.7, 0.7f },
        { "Makeup", processor.makeupGainDecibelsParameter, -6.0, -6.0f },
        { "Wet", processor.wetParameter, 0.8, 0.8f },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.knob);
        auto& slider = knob(c.knob).slider;
        // Synchronous notification makes the attachment update the parameter before the next line
        // reads it.
        slider.setValue(c.knobValue, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ(c.parameter->convertFrom0to1(c.parameter->getValue()), c.parameterValue);

        // The reverse direction: the default set through the host path must bring the slider back
        // to that value at once, on this thread.
        c.parameter->setValueNotifyingHost(c.parameter->getDefaultValue());
        EXPECT_FLOAT_EQ(
            static_cast<float>(slider.getValue()), c.parameter->convertFrom0to1(c.parameter->getDefaultValue()));
    }
}

TEST_F(EditorAttachments, SteppersButtonsStepTheSeedByOne)
{
    sorvel_test::DesktopPointer pointer { *editor };
    auto* increment = seedButton("+");
    auto* decrement = seedButton("-");
    ASSERT_NE(increment, nullptr);
    ASSERT_NE(decrement, nullptr);

    // A press and release on the + button's centre is one click and one step, taking the seed from
    // 0 to 1; - then takes it back to 0.
    pointer.moveTo(*increment, increment->getLocalBounds().getCentre());
    pointer.press();
    pointer.release();
    EXPECT_EQ(processor.seedParameter->get(), 1);

    pointer.moveTo(*decrement, decrement->getLocalBounds().getCentre());
    pointer.press();
    pointer.release();
    EXPECT_EQ(processor.seedParameter->get(), 0);
}

TEST_F(EditorAttachments, DraggingAStepperButtonUpwardsRaisesTheSeedAcrossTheRangeIn1500Pixels)
{
    sorvel_test::DesktopPointer pointer { *editor };
    auto* increment = seedButton("+");
    ASSERT_NE(increment, nullptr);
    const auto centre = increment->getLocalBounds().getCentre();

    pointer.moveTo(*increment, centre);
    pointer.press();
    // The first ten pixels only tell a drag from a click; the drag counts from there.
    pointer.moveTo(*increment, centre.translated(0, -12));
    pointer.moveTo(*increment, centre.translated(0, -42));
    pointer.release();

    // 30 pixels of 1500 move the seed by 2 % of its range of 2^24.
    EXPECT_NEAR(processor.seedParameter->get(), 0.02 * 16777216.0, 0.0002 * 16777216.0);
}

TEST_F(EditorAttachments, TempoSwitchMovesTheDelayKnobBetweenSecondsAndNoteValueAsSoonAsItIsPressed)
{
    EXPECT_FALSE(delayKnobShowsNotes());
    // Before the switch, the knob is attached to the seconds parameter and shows its text.
    EXPECT_EQ(delayKnobText(), processor.delaySecondsParameter->getCurrentValueAsText());

    sorvel_test::DesktopPointer pointer { *editor };
    auto& sync = delayKnob().bottomRightButton;
    // A spot near the switch's corner. The second press uses a different spot so the two clicks
    // are not read as a double click.
    pointer.moveTo(sync, { 4, 4 });

    pointer.press();
    EXPECT_TRUE(processor.delayIsSyncedParameter->get()) << "acts before the release";
    EXPECT_TRUE(sync.getToggleState());
    EXPECT_TRUE(delayKnobShowsNotes());
    EXPECT_EQ(delayKnobText(), "1/4");
    pointer.release();

    // Attached to the note value only: the seconds stay where they were.
    const float seconds = processor.delaySecondsParameter->get();
    // 20 is a note index ("1/2D" in the tempo table). The seconds must not move, because the knob
    // is attached to one parameter at a time.
    delayKnob().slider.setValue(20.0, juce::sendNotificationSync);
    EXPECT_EQ(processor.delayNoteDurationParameter->getIndex(), 20);
    EXPECT_EQ(processor.delaySecondsParameter->get(), seconds);

    pointer.moveTo(sync, { 5, 5 });
    pointer.press();
    pointer.release();
    EXPECT_FALSE(processor.delayIsSyncedParameter->get());
    EXPECT_FALSE(delayKnobShowsNotes());

    // Back on seconds, the slider value is in seconds, and the note index keeps the 20 set while
    // synced.
    delayKnob().slider.setValue(1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(processor.delaySecondsParameter->get(), 1.0f);
    EXPECT_EQ(processor.delayNoteDurationParameter->getIndex(), 20);
}

TEST_F(EditorAttachments, TempoSwitchFollowsTheSyncParameterChangedFromElsewhere)
{
    auto& sync = delayKnob().bottomRightButton;

    processor.delayIsSyncedParameter->setValueNotifyingHost(1.0f);
    EXPECT_TRUE(sync.getToggleState()) << "on the message thread: at once";
    EXPECT_TRUE(delayKnobShowsNotes());

    // The change made on the joined thread reaches the editor only once 100 ms of message loop has
    // run.
    std::thread([this] { processor.delayIsSyncedParameter->setValueNotifyingHost(0.0f); }).join();
    sorvel_test::runMessageLoopFor(100);
    EXPECT_FALSE(sync.getToggleState()) << "from another thread: through the message loop";
    EXPECT_FALSE(delayKnobShowsNotes());
}

TEST_F(EditorAttachments, EditorOpenedWhileSyncedShowsTheNoteValue)
{
    // The editor is destroyed first so that the new one is built while the sync parameter is
    // already on.
    editor.reset();
    processor.delayIsSyncedParameter->setValueNotifyingHost(1.0f);
    editor = std::make_unique<AudioPluginAudioProcessorEditor>(processor);
    // Finds the parts again in the new editor, because those of the destroyed one are gone.
    findParts();

    EXPECT_TRUE(delayKnob().bottomRightButton.getToggleState());
    EXPECT_TRUE(delayKnobShowsNotes());
    EXPECT_EQ(delayKnobText(), "1/4");
    // The label must show the note as well, not just the slider's text function.
    EXPECT_EQ(delayKnob().valueLabel.getText(), "1/4");
}

TEST_F(EditorAttachments, TypedValueOneStepAwaySetsTheParameterAndTheShownTextChangesNothing)
{
    struct Case {
        const char* what;
        const char* knob;
        juce::RangedAudioParameter* parameter;
        float start; // real values
        const char* typed;
        float expected;
    };
    auto* seed = processor.seedParameter;
    auto* note = processor.delayNoteDurationParameter;
    auto* wet = processor.wetParameter;
    // Note indices: 12 "1/8", 14 "1/8D", 15 "1/4", 16 "1/2T".
    const Case cases[] = {
        { "next seed", "Seed", seed, 1477.0f, "1478", 1478.0f },
        { "previous seed", "Seed", seed, 1477.0f, "1476", 1476.0f },
        { "seed two steps away", "Seed", seed, 1477.0f, "1479", 1479.0f },
        { "the seed shown", "Seed", seed, 1477.0f, "1477", 1477.0f },
        { "next note", "Time", note, 15.0f, "1/2T", 16.0f },
        { "previous note", "Time", note, 15.0f, "1/8D", 14.0f },
        { "note three steps away", "Time", note, 15.0f, "1/8", 12.0f },
        { "the note shown", "Time", note, 15.0f, "1/4", 15.0f },
        { "continuous", "Wet", wet, 0.5f, "0.3", 0.3f },
        { "the continuous value shown", "Wet", wet, 0.5f, "0.50", 0.5f },
    };

    // Sync is turned on first so that typing into Time edits the note parameter; the note cases
    // depend on this.
    processor.delayIsSyncedParameter->setValueNotifyingHost(1.0f);
    ASSERT_TRUE(delayKnobShowsNotes());
    sorvel_test::DesktopPointer pointer { *editor };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set through the host path before the counter exists, so this move is not counted.
        c.parameter->setValueNotifyingHost(c.parameter->convertTo0to1(c.start));
        ParameterChangeCounter changes(*c.parameter);

        ASSERT_NO_FATAL_FAILURE(typeInto(pointer, knob(c.knob), c.typed));

        EXPECT_FLOAT_EQ(c.parameter->convertFrom0to1(c.parameter->getValue()), c.expected);
        // A typed value different from the start must change the parameter exactly once, and
        // typing the value already shown must report no change at all.
        EXPECT_EQ(changes.count, c.expected == c.start ? 0 : 1);
        auto& slider = knob(c.knob).slider;
        // Afterwards the label shows the slider's own text for the value, which need not be the
        // text as typed.
        EXPECT_EQ(knob(c.knob).valueLabel.getText(), slider.getTextFromValue(slider.getValue()));
    }
}

TEST_F(EditorAttachments, DraggedContinuousValueSettlesOnItsShownText)
{
    sorvel_test::DesktopPointer pointer { *editor };
    auto& wet = knob("Wet");
    const auto centre = wet.slider.getLocalBounds().getCentre();

    pointer.moveTo(wet.slider, centre);
    pointer.press();
    // Seven moves of 13 pixels each, 91 pixels up in all, with the button held down.
    for (int step = 1; step <= 7; ++step)
        pointer.moveTo(wet.slider, centre.translated(0, -13 * step));
    pointer.release();

    // Moved off the default, and slider, parameter and text agree to within
    // the text's rounding, half of its last decimal.
    const double value = wet.slider.getValue();
    EXPECT_GT(value, 0.5);
    EXPECT_EQ(wet.valueLabel.getText(), wet.slider.getTextFromValue(value));
    EXPECT_LE(std::abs(wet.slider.getValueFromText(wet.valueLabel.getText()) - value), 0.5e-7);
    // The parameter holds exactly the slider's value cast to float.
    EXPECT_EQ(processor.wetParameter->get(), static_cast<float>(value));
}

TEST_F(EditorAttachments, PadFollowsXAndYChangedFromElsewhere)
{
    processor.xParameter->setValueNotifyingHost(0.3f);
    processor.yParameter->setValueNotifyingHost(0.8f);
    EXPECT_FLOAT_EQ(pad->xValue, 0.3f);
    EXPECT_FLOAT_EQ(pad->yValue, 0.8f);

    knob("X").slider.setValue(0.6, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(pad->xValue, 0.6f);

    // From another thread, the pad updates only once the message loop runs. A change from
    // elsewhere must also not leave the pad in a drag.
    std::thread([this] { processor.yParameter->setValueNotifyingHost(0.1f); }).join();
    sorvel_test::runMessageLoopFor(100);
    EXPECT_FLOAT_EQ(pad->yValue, 0.1f);
    EXPECT_FALSE(pad->dragging);
}

TEST_F(EditorAttachments, PadRedrawsItsDotWhenXOrYChangesFromElsewhere)
{
    std::vector<juce::Rectangle<int>> repainted;
    // The recorder, installed as the pad's cached image, is handed every area the pad repaints and
    // collects them in `repainted`.
    pad->setCachedComponentImage(new sorvel_test::RepaintRecorder(repainted));
    for (auto* parameter : { processor.xParameter, processor.yParameter }) {
        SCOPED_TRACE(parameter->getParameterID());
        repainted.clear();
        parameter->setValueNotifyingHost(0.2f);
        EXPECT_FALSE(repainted.empty());
    }
}

// There is nothing to compare here: a callback left behind would reach a
// destroyed editor, so this test fails by a crash or, in the checked builds,
// by a sanitizer report.
TEST(EditorLifetime, ClosingWhileParametersChangeLeavesNoCallbackBehind)
{
    AudioPluginAudioProcessor processor;
    auto editor = std::make_unique<AudioPluginAudioProcessorEditor>(processor);
    juce::RangedAudioParameter* const changing[] = { processor.xParameter, processor.yParameter,
        processor.delayIsSyncedParameter, processor.delaySecondsParameter, processor.seedParameter };

    // Host automation keeps arriving on another thread while the editor goes.
    std::atomic<bool> automating { true };
    // Runs until `automating` clears, setting all five parameters to tenths from 0 to 0.9 in turn,
    // so changes keep arriving on a second thread throughout.
    std::thread automation([&] {
        for (int step = 0; automating; ++step)
            for (auto* parameter : changing)
                parameter->setValueNotifyingHost(static_cast<float>(step % 10) / 10.0f);
    });

    // Meanwhile this thread moves x and the sync switch and pumps the loop for 2 ms each round, so
    // updates from both threads are queued and delivered while the editor still exists.
    for (int step = 0; step < 20; ++step) {
        processor.xParameter->setValueNotifyingHost(static_cast<float>(step) / 20.0f);
        processor.delayIsSyncedParameter->setValueNotifyingHost(static_cast<float>(step % 2));
        sorvel_test::runMessageLoopFor(2);
    }
    processor.yParameter->setValueNotifyingHost(0.9f);
    // The editor goes while automation is still running and its updates may still be queued.
    editor.reset();

    // 50 ms more of message loop delivers anything queued for the destroyed editor. Automation
    // then stops and is joined, and a final 100 ms drains what it posted last.
    sorvel_test::runMessageLoopFor(50);
    automating = false;
    automation.join();
    sorvel_test::runMessageLoopFor(100);
}
