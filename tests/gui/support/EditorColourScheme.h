#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sorvel_test {

// The nine-colour scheme the plug-in's editor installs, in the order of the
// scheme's UIColour enumeration, so widgets render here as in the plug-in.
inline juce::LookAndFeel_V4::ColourScheme editorColourScheme()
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

} // namespace sorvel_test
