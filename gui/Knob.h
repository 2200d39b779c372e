#pragma once

#include "KnobLabel.h"
#include "KnobSlider.h"
#include "ModulationAmountSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace osk {

// The kit's parameter control: a rotary slider above a strip that shows either
// the control's name or its value text, a small modulation amount slider with
// its own label in the middle (hidden until an owner shows it) and four plain
// buttons in the corners (hidden until an owner shows one).
//
// At rest the name shows; the value text shows while the pointer is over any
// part of the knob or the slider is being turned, and the modulation label
// while the modulation slider is turned. Owners reach the children directly
// and push a display value in through refreshDisplay. Message thread only.
class Knob : public juce::Component, private juce::Slider::Listener
{
public:
    explicit Knob(const juce::String& name);
    ~Knob() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void resized() override;

    // The hover rule: the value label shows while the pointer is over the
    // knob or one of its labels, the name label otherwise.
    void updateLabelVisibility();

    // The turning rule: the value label shows while the pointer is over the
    // slider or drags it, the modulation label likewise for the modulation
    // slider, the name label otherwise.
    void showValueLabels();

    // Hands the display value, the modulation settings below and the
    // modulation colour to the slider, repainting it only when one changed.
    void refreshDisplay(float displayValue);

    // Labels are declared before the sliders that write into them, so each
    // label outlives its slider.
    KnobLabel nameLabel;
    KnobLabel valueLabel;
    KnobSlider slider { valueLabel };
    float modulationAmount = 0.0f;  // owner's modulation arc extent, copied by refreshDisplay
    bool modulationBipolar = false; // owner's modulation arc direction, copied by refreshDisplay
    KnobLabel modulationLabel;
    ModulationAmountSlider modulationSlider { modulationLabel };
    juce::TextButton topLeftButton;
    juce::TextButton topRightButton;
    juce::TextButton bottomLeftButton;
    juce::TextButton bottomRightButton;

private:
    void sliderDragEnded(juce::Slider* s) override;
    void sliderValueChanged(juce::Slider* s) override;

    // Every layout sizes the label strip from this height, taken from the name
    // label's font at the first layout, so repeated layouts give the same
    // bounds instead of shrinking the strip each time.
    std::optional<float> initialLabelFontHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};

} // namespace osk
