/*
 * Sets the label's look and editing once in the constructor, then restyles each text editor the
 * framework creates for an edit so it matches the label.
 */
#include "KnobLabel.h"

namespace osk {

KnobLabel::KnobLabel() : juce::Label(juce::String(), juce::String())
{
    setJustificationType(juce::Justification::centred);
    setBorderSize(juce::BorderSize<int>(0));
    setEditable(true, false, false);
}

KnobLabel::~KnobLabel() = default;

juce::TextEditor* KnobLabel::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    textEditor->setIndents(2, 2);
    textEditor->setBorder(juce::BorderSize<int>(0));
    // Read when each edit begins, so a justification changed later reaches the next editor, not an
    // open one.
    textEditor->setJustification(getJustificationType());
    textEditor->setSelectAllWhenFocused(true);
    return textEditor;
}

} // namespace osk
