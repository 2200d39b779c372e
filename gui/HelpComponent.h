#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace osk {

// A one-line strip that explains whatever the pointer is over. Components are
// registered with a help text each; while the pointer is over a registered
// component, or anything nested inside one, the strip shows the innermost such
// component's text brightly, otherwise its default text dimmed.
//
// The strip learns about the pointer by listening to the registered components
// and forgets a component when it is deleted; its own destruction detaches it
// from every component that outlives it. Message thread only.
class HelpComponent : public juce::Component, private juce::ComponentListener
{
public:
    HelpComponent();
    ~HelpComponent() override;

    // Registers the component with its text, or replaces the text of one
    // already registered. There is no unregistering a living component.
    void setHelpText(juce::Component& component, const juce::String& text);

    // Stores the default text and shows it at once.
    void setDefaultText(const juce::String& text);

    void showDefaultText();

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void resized() override;

private:
    void componentBeingDeleted(juce::Component& component) override;

    juce::String defaultText;                                // shown while no registered component is under the pointer
    juce::Label label;                                       // shows the current text; covers the strip
    juce::HashMap<juce::Component*, juce::String> helpTexts; // registered components (not owned) and their texts

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HelpComponent)
};

} // namespace osk
