#pragma once

#include "SliderWithExternalLabel.h"

namespace osk {

// The rotary slider inside a knob: a filled disc, a dim track over the whole
// rotary range, a bright value arc, a thinner modulation arc inside it and a
// pointer. Mouse handling, value, range and attachments stay the framework's.
//
// The four display fields are written only by the owning knob (which repaints
// the slider when one changes) and read only by paint. Message thread only.
class KnobSlider : public SliderWithExternalLabel
{
public:
    explicit KnobSlider(juce::Label& valueLabel);
    ~KnobSlider() override;

    // Draws the knob for the four rotary styles; any other style draws nothing
    // of its own (the increment and decrement buttons still draw themselves).
    void paint(juce::Graphics& g) override;

    juce::Colour modulationColour { 0x00000000 }; // colour of the modulation arc
    float displayValue = -1.0f;     // 0..1 ends the value arc here instead of at the slider position; else unused
    float modulationAmount = 0.0f;  // modulation arc extent, in proportions of the rotary range
    bool modulationBipolar = false; // the modulation arc extends to both sides of the slider position

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KnobSlider)
};

} // namespace osk
