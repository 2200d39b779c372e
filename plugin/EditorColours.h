#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's colours. The editor installs them on the process-wide default
// look-and-feel, so every component that uses it (every editor of every
// instance, and the kit's widgets inside them) paints with them. Message
// thread only.
namespace editorColours {

// The nine scheme colours, in the order of the scheme's UIColour enumeration.
juce::LookAndFeel_V4::ColourScheme scheme();

// Sets the scheme, then the five colour ids that the scheme does not derive,
// when the look-and-feel is a LookAndFeel_V4; any other look-and-feel is left
// as it is.
void install(juce::LookAndFeel& lookAndFeel);

// The scheme a component paints with: its look-and-feel's own when that is a
// LookAndFeel_V4, otherwise the editor's scheme, so painting never depends on
// colours a foreign look-and-feel may not define.
juce::LookAndFeel_V4::ColourScheme schemeFor(const juce::Component& component);

// The window background: the component's ResizableWindow background colour
// (not inherited from its parents) under a LookAndFeel_V4, which derives it
// from the scheme's windowBackground; under any other look-and-feel the
// editor's windowBackground itself.
juce::Colour windowBackgroundFor(const juce::Component& component);

} // namespace editorColours
