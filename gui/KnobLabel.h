#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace osk {

// The kit's label: centred text, no border, editing starts on a single click
// and losing focus commits what was typed. Its text editor sits tightly in the
// label and selects its whole text when it gets focus. Font and colours are the
// framework's defaults until an owner changes them. Message thread only.
class KnobLabel : public juce::Label
{
public:
    KnobLabel();
    ~KnobLabel() override;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KnobLabel)
};

} // namespace osk
