#include "PluginProcessor.h"
#include "StateIdentifiers.h"
#include "StateTextGuards.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

juce::XmlElement* findParametersElement(const juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(state::parameters::PARAMETERS.toString()))
            return child;
    return nullptr;
}

// The first child whose first "id" attribute names the parameter.
juce::XmlElement* findParameterElement(const juce::XmlElement& parameters, const juce::String& parameterID)
{
    for (auto* child : parameters.getChildIterator())
        if (child->compareAttribute(state::parameters::param::id, parameterID))
            return child;
    return nullptr;
}

// The saved value in the parameter's own units, or its default when the
// element has no value. A value text that reads as inf or nan gives nothing:
// the parameter keeps its value.
std::optional<double> savedValue(const juce::XmlElement& element, const juce::RangedAudioParameter& parameter)
{
    if (! element.hasAttribute(state::parameters::param::value))
        return static_cast<double>(parameter.convertFrom0to1(parameter.getDefaultValue()));

    const auto value = stateText::withReadableExponents(element.getStringAttribute(state::parameters::param::value))
                           .getDoubleValue();
    if (! std::isfinite(value))
        return std::nullopt;
    // Narrowing a double beyond float's range is undefined; the range clamps
    // anything this large to its end anyway.
    return juce::jlimit(static_cast<double>(-std::numeric_limits<float>::max()),
        static_cast<double>(std::numeric_limits<float>::max()), value);
}

} // namespace

juce::Array<juce::RangedAudioParameter*> AudioPluginAudioProcessor::getRangedParameters() const
{
    juce::Array<juce::RangedAudioParameter*> ranged;
    for (auto* parameter : getParameters())
        if (auto* asRanged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            ranged.add(asRanged);
    return ranged;
}

void AudioPluginAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    juce::XmlElement root(state::STATE);
    root.setAttribute(state::name, getName());

    auto* version = root.createNewChildElement(state::version::VERSION);
    version->setAttribute(state::version::major, (JucePlugin_VersionCode >> 16) & 0xff);
    version->setAttribute(state::version::minor, (JucePlugin_VersionCode >> 8) & 0xff);
    version->setAttribute(state::version::patch, JucePlugin_VersionCode & 0xff);
    version->setAttribute(state::version::semver, JucePlugin_VersionString);

    auto* parameters = root.createNewChildElement(state::parameters::PARAMETERS);
    for (auto* parameter : getRangedParameters()) {
        auto* element = parameters->createNewChildElement(state::parameters::param::PARAM);
        element->setAttribute(state::parameters::param::id, parameter->getParameterID());
        // The real value, snapped to the parameter's legal values, widened to double.
        element->setAttribute(
            state::parameters::param::value, static_cast<double>(parameter->convertFrom0to1(parameter->getValue())));
    }

    copyXmlToBinary(root, destData);
}

void AudioPluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || ! stateText::isSafeToParse(stateText::storedText(data, sizeInBytes)))
        return;

    // Checks the magic number and length, and reads only the bytes present.
    const auto root = getXmlFromBinary(data, sizeInBytes);
    if (root == nullptr)
        return;

    // The document's name and version play no part in loading.
    const auto* parameters = findParametersElement(*root);
    if (parameters == nullptr)
        return;

    for (auto* parameter : getRangedParameters()) {
        const auto* element = findParameterElement(*parameters, parameter->getParameterID());
        if (element == nullptr)
            continue;

        const auto value = savedValue(*element, *parameter);
        if (! value.has_value())
            continue;

        // convertTo0to1 clamps into the range and snaps to the step first.
        const auto normalised = parameter->convertTo0to1(static_cast<float>(*value));
        parameter->setValue(normalised);
        parameter->sendValueChangedMessageToListeners(normalised);
    }
}
