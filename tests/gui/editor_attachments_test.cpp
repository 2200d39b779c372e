#include "support/DesktopPointer.h"
#include "support/EditorUnderTest.h"
#include "support/MessageLoop.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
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
        for (auto* child : knob("Seed").slider.getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
                return button;
        return nullptr;
    }

    juce::String delayKnobText() const
    {
        auto& slider = delayKnob().slider;
        return slider.getTextFromValue(slider.getValue());
    }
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
        slider.setValue(c.knobValue, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ(c.parameter->convertFrom0to1(c.parameter->getValue()), c.parameterValue);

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
    EXPECT_EQ(delayKnobText(), processor.delaySecondsParameter->getCurrentValueAsText());

    sorvel_test::DesktopPointer pointer { *editor };
    auto& sync = delayKnob().bottomRightButton;
    pointer.moveTo(sync, { 4, 4 });

    pointer.press();
    EXPECT_TRUE(processor.delayIsSyncedParameter->get()) << "acts before the release";
    EXPECT_TRUE(sync.getToggleState());
    EXPECT_TRUE(delayKnobShowsNotes());
    EXPECT_EQ(delayKnobText(), "1/4");
    pointer.release();

    // Attached to the note value only: the seconds stay where they were.
    const float seconds = processor.delaySecondsParameter->get();
    delayKnob().slider.setValue(20.0, juce::sendNotificationSync);
    EXPECT_EQ(processor.delayNoteDurationParameter->getIndex(), 20);
    EXPECT_EQ(processor.delaySecondsParameter->get(), seconds);

    pointer.moveTo(sync, { 5, 5 });
    pointer.press();
    pointer.release();
    EXPECT_FALSE(processor.delayIsSyncedParameter->get());
    EXPECT_FALSE(delayKnobShowsNotes());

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

    std::thread([this] { processor.delayIsSyncedParameter->setValueNotifyingHost(0.0f); }).join();
    sorvel_test::runMessageLoopFor(100);
    EXPECT_FALSE(sync.getToggleState()) << "from another thread: through the message loop";
    EXPECT_FALSE(delayKnobShowsNotes());
}

TEST_F(EditorAttachments, EditorOpenedWhileSyncedShowsTheNoteValue)
{
    editor.reset();
    processor.delayIsSyncedParameter->setValueNotifyingHost(1.0f);
    editor = std::make_unique<AudioPluginAudioProcessorEditor>(processor);
    findParts();

    EXPECT_TRUE(delayKnob().bottomRightButton.getToggleState());
    EXPECT_TRUE(delayKnobShowsNotes());
    EXPECT_EQ(delayKnobText(), "1/4");
    EXPECT_EQ(delayKnob().valueLabel.getText(), "1/4");
}

TEST_F(EditorAttachments, PadFollowsXAndYChangedFromElsewhere)
{
    processor.xParameter->setValueNotifyingHost(0.3f);
    processor.yParameter->setValueNotifyingHost(0.8f);
    EXPECT_FLOAT_EQ(pad->xValue, 0.3f);
    EXPECT_FLOAT_EQ(pad->yValue, 0.8f);

    knob("X").slider.setValue(0.6, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(pad->xValue, 0.6f);

    std::thread([this] { processor.yParameter->setValueNotifyingHost(0.1f); }).join();
    sorvel_test::runMessageLoopFor(100);
    EXPECT_FLOAT_EQ(pad->yValue, 0.1f);
    EXPECT_FALSE(pad->dragging);
}

TEST_F(EditorAttachments, PadRedrawsItsDotWhenXOrYChangesFromElsewhere)
{
    std::vector<juce::Rectangle<int>> repainted;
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
    std::thread automation([&] {
        for (int step = 0; automating; ++step)
            for (auto* parameter : changing)
                parameter->setValueNotifyingHost(static_cast<float>(step % 10) / 10.0f);
    });

    for (int step = 0; step < 20; ++step) {
        processor.xParameter->setValueNotifyingHost(static_cast<float>(step) / 20.0f);
        processor.delayIsSyncedParameter->setValueNotifyingHost(static_cast<float>(step % 2));
        sorvel_test::runMessageLoopFor(2);
    }
    processor.yParameter->setValueNotifyingHost(0.9f);
    editor.reset();

    sorvel_test::runMessageLoopFor(50);
    automating = false;
    automation.join();
    sorvel_test::runMessageLoopFor(100);
}
