#pragma once

#include <juce_core/juce_core.h>

// Element and attribute names of the saved state document. One instance of
// each per loaded library, shared by every processor.
namespace state {

inline const juce::Identifier STATE { "STATE" };
inline const juce::Identifier name { "name" };

namespace version {
inline const juce::Identifier VERSION { "VERSION" };
inline const juce::Identifier major { "major" };
inline const juce::Identifier minor { "minor" };
inline const juce::Identifier patch { "patch" };
inline const juce::Identifier semver { "semver" };
} // namespace version

namespace parameters {
inline const juce::Identifier PARAMETERS { "PARAMETERS" };

namespace param {
inline const juce::Identifier PARAM { "PARAM" };
inline const juce::Identifier id { "id" };
inline const juce::Identifier value { "value" };
} // namespace param
} // namespace parameters

} // namespace state
