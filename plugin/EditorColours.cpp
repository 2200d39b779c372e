/*
 * Defines the editor's nine-colour scheme, applies it to a look-and-feel and reads colours back.
 * Each entry point goes through asV4's cast, so install writes only to a LookAndFeel_V4, and the
 * readers fall back to the fixed scheme for any other look-and-feel.
 */
#include "EditorColours.h"

namespace editorColours {

namespace {

// A pointer dynamic_cast yields nullptr instead of throwing when the look-and-feel is not a
// LookAndFeel_V4, and each caller tests for that.
juce::LookAndFeel_V4* asV4(juce::LookAndFeel& lookAndFeel)
{
    return dynamic_cast<juce::LookAndFeel_V4*>(&lookAndFeel);
}

} // namespace

juce::LookAndFeel_V4::ColourScheme scheme()
{
    return { juce::Colour(0xff21211f), // windowBackground
        juce::Colour(0xff404040),      // widgetBackground
        juce::Colour(0xff171716),      // menuBackground
        juce::Colour(0xff404040),      // outline
        juce::Colour(0xffdedede),      // defaultText
        juce::Colour(0xff68bd84),      // defaultFill
        juce::Colour(0xffe7e7e7),      // highlightedText
        juce::Colour(0xff68bd84),      // highlightedFill
        juce::Colour(0xffdedede) };    // menuText
}

void install(juce::LookAndFeel& lookAndFeel)
{
    auto* v4 = asV4(lookAndFeel);
    if (v4 == nullptr)
        return;

    // The scheme resets every colour it derives, so the ids below come after it.
    v4->setColourScheme(scheme());
    // A transparent focused outline means a focused text editor draws no visible outline.
    v4->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    v4->setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    v4->setColour(juce::ListBox::backgroundColourId, juce::Colour(0xff090909));
    v4->setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xff424242));
    v4->setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xffd4d4d4));
}

juce::LookAndFeel_V4::ColourScheme schemeFor(const juce::Component& component)
{
    if (auto* v4 = asV4(component.getLookAndFeel()))
        return v4->getCurrentColourScheme();

    return scheme();
}

juce::Colour windowBackgroundFor(const juce::Component& component)
{
    if (asV4(component.getLookAndFeel()) != nullptr)
        return component.findColour(juce::ResizableWindow::backgroundColourId, false);

    return scheme().getUIColour(juce::LookAndFeel_V4::ColourScheme::windowBackground);
}

} // namespace editorColours
