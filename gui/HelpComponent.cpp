#include "HelpComponent.h"

namespace osk {

namespace {

// The label's alpha tells the two states apart: bright for a registered
// component's text, dim for the default text.
constexpr float helpAlpha = 0.7f;
constexpr float defaultAlpha = 0.35f;

} // namespace

HelpComponent::HelpComponent() : label(juce::String(), juce::String())
{
    addAndMakeVisible(label);
}

HelpComponent::~HelpComponent()
{
    for (juce::HashMap<juce::Component*, juce::String>::Iterator entry(helpTexts); entry.next();) {
        entry.getKey()->removeMouseListener(this);
        entry.getKey()->removeComponentListener(this);
    }
}

void HelpComponent::setHelpText(juce::Component& component, const juce::String& text)
{
    helpTexts.set(&component, text);

    // The framework keeps each listener once, so registering again only
    // replaces the text.
    component.addComponentListener(this);
    component.addMouseListener(this, true);
}

void HelpComponent::setDefaultText(const juce::String& text)
{
    defaultText = text;
    showDefaultText();
}

void HelpComponent::showDefaultText()
{
    label.setAlpha(defaultAlpha);
    label.setText(defaultText, juce::dontSendNotification);
}

void HelpComponent::mouseEnter(const juce::MouseEvent& e)
{
    // One pointer entry may arrive once per registered component containing
    // it; every delivery walks up from the same innermost component, so the
    // innermost registered one wins.
    for (auto* component = e.originalComponent; component != nullptr; component = component->getParentComponent()) {
        if (helpTexts.contains(component)) {
            label.setAlpha(helpAlpha);
            label.setText(helpTexts[component], juce::dontSendNotification);
            return;
        }
    }

    showDefaultText();
}

void HelpComponent::mouseExit(const juce::MouseEvent&)
{
    showDefaultText();
}

void HelpComponent::resized()
{
    label.setBounds(0, 0, getWidth(), getHeight());
    label.setFont(label.getFont().withHeight(static_cast<float>(label.getHeight()) * 0.9f));
}

void HelpComponent::componentBeingDeleted(juce::Component& component)
{
    // The label keeps whatever it shows until the next pointer event.
    component.removeMouseListener(this);
    component.removeComponentListener(this);
    helpTexts.remove(&component);
}

} // namespace osk
