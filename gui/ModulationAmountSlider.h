#pragma once

#include "SliderWithExternalLabel.h"

namespace osk {

// A small pie chart of a bipolar amount: a dark disc, a pie segment growing
// from twelve o'clock (clockwise above the middle of the range, counter-
// clockwise below it) and a faint outline ring. The middle of the range shows
// no pie, either end the full disc. Message thread only.
class ModulationAmountSlider : public SliderWithExternalLabel
{
public:
    explicit ModulationAmountSlider(juce::Label& amountLabel);
    ~ModulationAmountSlider() override;

    // Draws in the largest centred square, whatever the slider style.
    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModulationAmountSlider)
};

} // namespace osk
