#include "SliderWithExternalLabel.h"

#include <cmath>

namespace osk {

SliderWithExternalLabel::SliderWithExternalLabel(juce::Label& label)
    : juce::Slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox), externalLabel(label)
{
    externalLabel.addListener(this);
}

SliderWithExternalLabel::~SliderWithExternalLabel()
{
    externalLabel.removeListener(this);
}

void SliderWithExternalLabel::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The keys that swap a drag between absolute and velocity mode also make
    // the wheel fine, so one key gives both slow drags and small wheel steps.
    // The set is the framework's fixed one, whatever swap keys the slider was
    // configured with.
    const bool swapKeyHeld
        = getVelocityModeIsSwappable() && e.mods.testFlags(juce::ModifierKeys::ctrlAltCommandModifiers);
    const bool fine = getVelocityBasedMode() != swapKeyHeld;

    auto scaled = wheel;
    if (fine)
        scaled.deltaY *= 0.1f; // deltaX stays: a larger horizontal delta still moves at full step

    juce::Slider::mouseWheelMove(e, scaled);
}

void SliderWithExternalLabel::valueChanged()
{
    externalLabel.setText(getTextFromValue(getValue()), juce::sendNotificationSync);
}

void SliderWithExternalLabel::labelTextChanged(juce::Label* label)
{
    if (label != &externalLabel)
        return;

    // The value is replaced by the value of its own text whenever they differ
    // by more than the text's rounding, half a displayed step, so a slider, and
    // any parameter attached to it, never holds more detail than its text
    // shows. The same path applies what the user types, so typing the
    // neighbouring step (one whole number, the next note value) takes effect.
    // Setting the value writes the text again; the chain ends once the text
    // stops changing or matches.
    const double parsed = getValueFromText(label->getText());
    const double tolerance = 0.5 * std::pow(10.0, -static_cast<double>(getNumDecimalPlacesToDisplay()));

    if (std::abs(getValue() - parsed) > tolerance)
        setValue(parsed, juce::sendNotificationSync);
}

} // namespace osk
