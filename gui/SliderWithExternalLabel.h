#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace osk {

// A rotary slider without a text box of its own: it writes its value text into
// a label that someone else owns and places, and turns what the user types into
// that label back into its value. It also carries the kit's fine-wheel rule.
//
// The label is not owned and must outlive the slider: the slider listens to it
// from construction to destruction. Message thread only.
class SliderWithExternalLabel : public juce::Slider, private juce::Label::Listener
{
public:
    explicit SliderWithExternalLabel(juce::Label& label);
    ~SliderWithExternalLabel() override;

    // Moves the value as the framework's slider does, with the vertical delta
    // scaled by 0.1 in fine mode: while ctrl, alt or command is held on a
    // swappable slider, or the reverse when velocity mode is on.
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Writes the value text into the external label, synchronously, before the
    // slider's listeners hear of the change.
    void valueChanged() override;

protected:
    // What the kit's sliders paint from: every part at half alpha when the
    // slider, or a component it sits in, is disabled; the value as a 0..1
    // position along the range.
    float paintAlpha() const noexcept { return isEnabled() ? 1.0f : 0.5f; }
    float valuePosition() { return static_cast<float>(valueToProportionOfLength(getValue())); }

private:
    void labelTextChanged(juce::Label* label) override;

    juce::Label& externalLabel; // shows this slider's value text; not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SliderWithExternalLabel)
};

} // namespace osk
