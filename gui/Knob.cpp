#include "Knob.h"

#include <algorithm>

namespace osk {

Knob::Knob(const juce::String& name) : juce::Component(name)
{
    addAndMakeVisible(slider);
    slider.addListener(this);
    slider.addMouseListener(this, false);

    // Nested events too, so the label's text editor reports while it is open.
    valueLabel.addMouseListener(this, true);
    valueLabel.onEditorHide = [this] {
        valueLabel.setVisible(false);
        nameLabel.setVisible(true);
    };
    addChildComponent(valueLabel);

    modulationSlider.addListener(this);
    modulationSlider.addMouseListener(this, false);
    addChildComponent(modulationSlider);
    addChildComponent(modulationLabel);

    nameLabel.addMouseListener(this, true);
    nameLabel.setEditable(false, false, false);
    addAndMakeVisible(nameLabel);
    nameLabel.setText(name, juce::dontSendNotification);

    addChildComponent(topLeftButton);
    addChildComponent(topRightButton);
    addChildComponent(bottomLeftButton);
    addChildComponent(bottomRightButton);
}

Knob::~Knob()
{
    slider.removeListener(this);
    modulationSlider.removeListener(this);
    nameLabel.removeMouseListener(this);
    valueLabel.removeMouseListener(this);
}

void Knob::mouseEnter(const juce::MouseEvent&)
{
    updateLabelVisibility();
}

void Knob::mouseExit(const juce::MouseEvent&)
{
    // Leaving while a label is edited keeps that label and its editor; the
    // value label's editor-hide callback restores the name afterwards.
    if (nameLabel.isBeingEdited() || valueLabel.isBeingEdited())
        return;

    updateLabelVisibility();
}

void Knob::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    showValueLabels();
    juce::Component::mouseWheelMove(e, wheel);
}

void Knob::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    if (! initialLabelFontHeight.has_value())
        initialLabelFontHeight = nameLabel.getFont().getHeight();

    const int labelHeight = std::min(height, juce::roundToInt(*initialLabelFontHeight + 1.0));
    const auto labelFont = nameLabel.getFont().withHeight(static_cast<float>(labelHeight) * 0.9f);
    nameLabel.setFont(labelFont);
    valueLabel.setFont(labelFont);
    modulationLabel.setFont(labelFont);

    // The three labels share the bottom strip; the visibility rules decide
    // which one shows.
    const int labelY = height - labelHeight;
    nameLabel.setBounds(0, labelY, width, labelHeight);
    valueLabel.setBounds(0, labelY, width, labelHeight);
    modulationLabel.setBounds(0, labelY, width, labelHeight);

    // A square slider centred above the strip; a negative side leaves it at
    // zero size.
    const int side = std::min(labelY, width);
    const int sliderSide = side - side / 6 - 2;
    slider.setBounds((width - sliderSide) / 2, (labelY - sliderSide) / 2, sliderSide, sliderSide);

    const auto sliderBounds = slider.getBounds();
    const int modulationSide = juce::roundToInt(0.5f * static_cast<float>(sliderBounds.getHeight()));
    modulationSlider.setBounds(sliderBounds.getX() + (sliderBounds.getWidth() - modulationSide) / 2,
        sliderBounds.getY() + (sliderBounds.getHeight() - modulationSide) / 2, modulationSide, modulationSide);

    // Each button sits in a cell-by-cell corner of the area above the strip,
    // one pixel in from the knob's edges and from the cell's inner sides.
    const int cell = side / 3;
    const int buttonSide = std::max(cell, 2) - 2;
    topLeftButton.setBounds(1, 1, buttonSide, buttonSide);
    topRightButton.setBounds(width + 1 - cell, 1, buttonSide, buttonSide);
    bottomLeftButton.setBounds(1, labelY + 1 - cell, buttonSide, buttonSide);
    bottomRightButton.setBounds(width + 1 - cell, labelY + 1 - cell, buttonSide, buttonSide);
}

void Knob::updateLabelVisibility()
{
    const bool showValue = isMouseOver(true) || nameLabel.isMouseOver(true) || valueLabel.isMouseOver(true);
    nameLabel.setVisible(! showValue);
    valueLabel.setVisible(showValue);
    modulationLabel.setVisible(false);
}

void Knob::showValueLabels()
{
    const bool turningValue = slider.isMouseOverOrDragging(true);
    const bool turningModulation = modulationSlider.isMouseOverOrDragging(false);
    valueLabel.setVisible(turningValue);
    modulationLabel.setVisible(turningModulation);
    nameLabel.setVisible(! turningValue && ! turningModulation);

    const auto modulationFill = modulationSlider.findColour(juce::Slider::rotarySliderFillColourId, false);
    const auto text = findColour(juce::Label::textColourId, false);
    modulationLabel.setColour(juce::Label::textColourId, modulationFill.interpolatedWith(text, 0.5f));
}

void Knob::refreshDisplay(float displayValue)
{
    // Runs on every tick of the owner's timer: a knob at rest costs one colour
    // lookup and four comparisons. NaN never compares equal and so repaints
    // on every call.
    const auto colour = modulationSlider.findColour(juce::Slider::rotarySliderFillColourId, false);

    if (slider.displayValue == displayValue && slider.modulationAmount == modulationAmount
        && slider.modulationBipolar == modulationBipolar && slider.modulationColour == colour)
        return;

    slider.displayValue = displayValue;
    slider.modulationAmount = modulationAmount;
    slider.modulationBipolar = modulationBipolar;
    slider.modulationColour = colour;
    slider.repaint();
}

void Knob::sliderDragEnded(juce::Slider*)
{
    updateLabelVisibility();
}

void Knob::sliderValueChanged(juce::Slider*)
{
    showValueLabels();
}

} // namespace osk
