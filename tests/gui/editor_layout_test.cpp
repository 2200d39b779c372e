/*
 * Checks that the plugin editor is a fixed 472 by 340 window and how its pad, its nine knobs and
 * its help strip sit in it. It also checks the help strip's texts under the pointer, the knobs'
 * corner buttons, the Seed stepper, and the colour scheme the editor puts on the shared default
 * look-and-feel. The `EditorLayout` tests get the editor, its parts and the knob lookups from
 * `EditorUnderTest`. The colour test builds its own processor and editor instead.
 */
#include "support/DesktopPointer.h"
#include "support/EditorUnderTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bounds = juce::Rectangle<int>;
using sorvel_test::EditorUnderTest;

// Adds nothing to `EditorUnderTest`; it only gives these tests their own fixture name.
class EditorLayout : public EditorUnderTest
{
};

} // namespace

TEST_F(EditorLayout, IsAFixedWindowWithThePadTheKnobGridAndTheHelpStrip)
{
    EXPECT_EQ(editor->getWidth(), 472);
    EXPECT_EQ(editor->getHeight(), 340);
    EXPECT_FALSE(editor->isResizable());

    // Growing the window must leave the pad at its designed place, so the layout is computed for
    // the fixed size rather than from the current size.
    editor->setSize(600, 500);
    EXPECT_EQ(pad->getBounds(), Bounds(12, 12, 228, 228)) << "the layout does not follow the size";

    // 448 is the width less two 12-pixel margins, the same span the knob grid and pad cover from x
    // 12 to 460.
    EXPECT_EQ(help->getBounds(), Bounds(12, 312, 448, 16));

    // Back to front: the pad, the knobs in grid order, the help strip.
    ASSERT_EQ(editor->getNumChildComponents(), 11);
    EXPECT_EQ(editor->getChildComponent(0), pad);
    EXPECT_EQ(editor->getChildComponent(10), help);

    struct Cell {
        const char* name;
        Bounds bounds;
    };
    // The columns step by 72 with no gap, ending at 388 + 72 = 460. The rows step by 76, a 4-pixel
    // gap, and the grid starts 4 pixels right of the pad's edge at 240.
    const Cell cells[] = {
        { "Seed", { 244, 12, 72, 72 } },
        { "Animate", { 316, 12, 72, 72 } },
        { "Intensity", { 388, 12, 72, 72 } },
        { "X", { 244, 88, 72, 72 } },
        { "Time", { 316, 88, 72, 72 } },
        { "Warp", { 388, 88, 72, 72 } },
        { "Y", { 244, 164, 72, 72 } },
        { "Makeup", { 316, 164, 72, 72 } },
        { "Wet", { 388, 164, 72, 72 } },
    };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(cells[i].name);
        // Child 0 is the pad, so knob i is child i + 1.
        auto* knob = dynamic_cast<osk::Knob*>(editor->getChildComponent(i + 1));
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getName(), cells[i].name);
        EXPECT_EQ(knob->nameLabel.getText(), cells[i].name);
        EXPECT_EQ(knob->getBounds(), cells[i].bounds);
        EXPECT_TRUE(knob->isVisible());
    }
}

TEST_F(EditorLayout, HelpStripShowsTheVersionUntilThePointerExplainsWhatItIsOver)
{
    // With the pointer away from every registered part, the strip shows the version.
    EXPECT_EQ(helpText(), "Sorvel v1.1.0");

    sorvel_test::DesktopPointer pointer { *editor };
    const juce::String knobHelp = "Double click to reset. Hold ctrl for fine changes with slow movements or scroll";
    struct Place {
        juce::String what;
        juce::Component* target;
        juce::Point<int> point;
        juce::String text;
    };
    std::vector<Place> places {
        { "pad", pad, { 100, 100 },
            "Drag to change X and Y, double click on left or right half to step Seed up or down" },
        { "tempo switch", &knob("Time").bottomRightButton, { 4, 4 }, "Sync to host tempo" },
        { "empty corner of a knob", &knob("Wet"), { 2, 2 }, knobHelp },
        { "value in a knob's strip", &knob("Wet"), { 36, 64 }, "Click to edit value" },
        { "window background", editor.get(), { 6, 300 }, "Sorvel v1.1.0" },
    };
    // In the same order as the grid, because entry i is paired with `knobs[i]`; `knobs` must list
    // at most nine knobs in grid order.
    const char* const sliderHelp[] = {
        "Choose between different signal paths and parameter configurations",
        "Add movement to the sound",
        "Higher values allow more extreme settings for feedback, filter resonance, etc.",
        "Change parameters assigned to the X axis",
        "Delay time in seconds",
        "Changes the lengths of delays relative to the value set by Delay Time",
        "Change parameters assigned to the Y axis",
        "Volume of the processed signal (in dB)",
        "Ratio of the processed (wet) and un-processed (dry) signals",
    };
    for (size_t i = 0; i < knobs.size(); ++i)
        places.push_back({ knobs[i]->getName() + " slider", &knobs[i]->slider,
            knobs[i]->slider.getLocalBounds().getCentre(), sliderHelp[i] });

    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        // The point is in the target's own coordinates.
        pointer.moveTo(*place.target, place.point);
        EXPECT_EQ(helpText(), place.text);
    }
}

TEST_F(EditorLayout, OnlyTheDelayKnobShowsACornerButtonTheTempoSwitch)
{
    for (auto* knob : knobs) {
        SCOPED_TRACE(knob->getName());
        const bool isDelay = knob->getName() == "Time";
        EXPECT_FALSE(knob->topLeftButton.isVisible());
        EXPECT_FALSE(knob->topRightButton.isVisible());
        EXPECT_FALSE(knob->bottomLeftButton.isVisible());
        // Of the four corner buttons, only the bottom-right one on Time is shown.
        EXPECT_EQ(knob->bottomRightButton.isVisible(), isDelay);
    }

    const auto& sync = knob("Time").bottomRightButton;
    EXPECT_EQ(sync.getButtonText(), "T");
    EXPECT_TRUE(sync.getClickingTogglesState());
    // Toggling on mouse down switches tempo sync at the press, not at the release.
    EXPECT_TRUE(sync.getTriggeredOnMouseDown());
}

TEST_F(EditorLayout, SeedKnobIsAStepperWithoutTextBox)
{
    const auto& seed = knob("Seed").slider;
    EXPECT_EQ(seed.getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ(seed.getTextBoxPosition(), juce::Slider::NoTextBox);
    // 1500 pixels of drag cover the stepper's whole range.
    EXPECT_EQ(seed.getMouseDragSensitivity(), 1500);
    for (auto* knob : knobs) {
        if (knob->getName() != "Seed") {
            EXPECT_NE(knob->slider.getSliderStyle(), juce::Slider::IncDecButtons) << knob->getName();
        }
    }
}

TEST(EditorColours, EveryEditorInstallsItsSchemeOnTheSharedDefaultLookAndFeel)
{
    // Throws `std::bad_cast` if the process default is not a `LookAndFeel_V4`.
    auto& shared = dynamic_cast<juce::LookAndFeel_V4&>(juce::LookAndFeel::getDefaultLookAndFeel());
    // Starting from the light scheme makes any dark colour below come from the editor's
    // constructor, not from an earlier test.
    shared.setColourScheme(juce::LookAndFeel_V4::getLightColourScheme());
    // Created before the editor, it still reads the editor's colours, since `findColour` looks
    // them up in the shared default at call time.
    juce::Slider bystander; // uses the default look-and-feel, like every other editor in the process

    AudioPluginAudioProcessor processor;
    AudioPluginAudioProcessorEditor editor(processor);

    using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;
    struct Expected {
        UIColour colour;
        juce::uint32 argb;
    };
    const Expected scheme[] = {
        { UIColour::windowBackground, 0xff21211f },
        { UIColour::widgetBackground, 0xff404040 },
        { UIColour::menuBackground, 0xff171716 },
        { UIColour::outline, 0xff404040 },
        { UIColour::defaultText, 0xffdedede },
        { UIColour::defaultFill, 0xff68bd84 },
        { UIColour::highlightedText, 0xffe7e7e7 },
        { UIColour::highlightedFill, 0xff68bd84 },
        { UIColour::menuText, 0xffdedede },
    };
    auto& installed = shared.getCurrentColourScheme();
    for (const auto& e : scheme)
        EXPECT_EQ(installed.getUIColour(e.colour).getARGB(), e.argb) << static_cast<int>(e.colour);

    // Colour ids set after the scheme, and two that the scheme derives.
    struct ExpectedId {
        int id;
        juce::uint32 argb;
    };
    // The last two equal the scheme's `windowBackground` and `defaultFill`, derived from it; the
    // first five are set on top of the scheme.
    const ExpectedId ids[] = {
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::TextEditor::highlightedTextColourId, 0xffffffff },
        { juce::ListBox::backgroundColourId, 0xff090909 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff424242 },
        { juce::PopupMenu::highlightedTextColourId, 0xffd4d4d4 },
        { juce::ResizableWindow::backgroundColourId, 0xff21211f },
        { juce::Slider::rotarySliderFillColourId, 0xff68bd84 },
    };
    for (const auto& e : ids)
        EXPECT_EQ(bystander.findColour(e.id).getARGB(), e.argb) << std::hex << e.id;
}
