#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string_view>

// Guards between a saved state that a host hands back and the framework's XML
// parser and number reader, which go wrong on some texts that the state's
// writer never produces. A text the parser would mishandle is not read at
// all; numbers the reader would mishandle are rewritten to what it means by
// them. Run on the host's thread that restores the state.
namespace stateText {

// The most "<" a readable text holds. The parser recurses once per level of
// nesting, without a limit: a few thousand levels would overflow a small
// thread stack. Every level needs a "<", and a saved state holds sixteen.
inline constexpr std::ptrdiff_t maxMarkupOpenings = 1024;

// The text the framework's reader would parse out of a blob: up to the stored
// length, the bytes present and the first zero byte. Empty when the header
// alone makes the framework reject the blob.
std::string_view storedText(const void* data, int sizeInBytes);

// Whether the framework's XML parser can be handed the text. The forms it
// refuses are listed in one place, in its definition.
bool isSafeToParse(std::string_view text);

// The value text with every exponent that would overflow the framework's
// number reader replaced by one it reads to the same infinity or zero.
juce::String withReadableExponents(const juce::String& text);

} // namespace stateText
