/*
 * Checks the label type used for knob values. A fresh label edits on one click, keeps its edits
 * when focus leaves, and draws centred with no border at font height 15. Its editor opens with a 2
 * pixel indent, no border, the label's current justification and the whole text selected.
 */
#include "KnobLabel.h"

#include <gtest/gtest.h>

TEST(KnobLabel, IsCentredBorderlessAndEditsOnASingleClickCommittingOnFocusLoss)
{
    osk::KnobLabel label;
    EXPECT_TRUE(label.isEditableOnSingleClick());
    EXPECT_FALSE(label.isEditableOnDoubleClick());
    // False here means a focus change commits the typed text instead of reverting it.
    EXPECT_FALSE(label.doesLossOfFocusDiscardChanges());
    EXPECT_EQ(label.getJustificationType(), juce::Justification(juce::Justification::centred));
    EXPECT_EQ(label.getBorderSize(), juce::BorderSize<int>(0));
    EXPECT_DOUBLE_EQ(label.getFont().getHeight(), 15.0);
}

TEST(KnobLabel, EditorSitsTightlyWithTheLabelsJustificationAndTheWholeTextSelected)
{
    struct Case {
        const char* what;
        int justification;
    };
    // The second case shows that the editor copies whatever justification the label holds when
    // showEditor runs, not a fixed centring.
    const Case cases[] = {
        { "centred by default", juce::Justification::centred },
        { "an owner's justification", juce::Justification::centredLeft },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        osk::KnobLabel label;
        label.setJustificationType(c.justification);
        label.setText("0.25 s", juce::dontSendNotification);
        label.setSize(60, 16);

        label.showEditor();

        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getLeftIndent(), 2);
        EXPECT_EQ(editor->getTopIndent(), 2);
        EXPECT_EQ(editor->getBorder(), juce::BorderSize<int>(0));
        EXPECT_EQ(editor->getJustificationType(), juce::Justification(c.justification));
        // The range 0 to 6 covers all six characters of "0.25 s", so the first keystroke replaces
        // the whole text.
        EXPECT_EQ(editor->getHighlightedRegion(), juce::Range<int>(0, 6));
    }
}
