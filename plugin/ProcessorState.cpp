#include "PluginProcessor.h"
#include "StateIdentifiers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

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

// The framework's number reader gathers an exponent's digits in an int, which
// overflows (undefined behaviour) past nine digits after the leading zeros. An
// exponent that long, or one holding a digit from outside ASCII (worth 1584 or
// more to the reader), lies far beyond double's range: the reader means
// infinity or zero by it, and gives the same for nine nines without
// overflowing. Those digits are replaced; every other byte is copied as it
// is (never decoded and encoded again: a reference in the document may have
// put a character there that does not survive that), so the reader sees the
// same text around them.
juce::String withReadableExponents(const juce::String& text)
{
    if (! text.containsAnyOf("eE"))
        return text;

    juce::String readable;
    auto keptFrom = text.getCharPointer();
    for (auto p = text.getCharPointer(); ! p.isEmpty();) {
        const auto c = p.getAndAdvance();
        if (c != 'e' && c != 'E')
            continue;
        if (*p == '+' || *p == '-')
            ++p;

        const auto digits = p;
        int significantDigits = 0;
        bool outsideAscii = false;
        while (p.isDigit()) {
            const auto digit = p.getAndAdvance();
            outsideAscii = outsideAscii || digit > '9';
            if (significantDigits > 0 || digit != '0')
                ++significantDigits;
        }
        if (outsideAscii || significantDigits > 9) {
            readable << juce::String(keptFrom, digits) << "999999999";
            keptFrom = p;
        }
    }
    return readable + juce::String(keptFrom, keptFrom.findTerminatingNull());
}

// The saved value in the parameter's own units, or its default when the
// element has no value. A value text that reads as inf or nan gives nothing:
// the parameter keeps its value.
std::optional<double> savedValue(const juce::XmlElement& element, const juce::RangedAudioParameter& parameter)
{
    if (! element.hasAttribute(state::parameters::param::value))
        return static_cast<double>(parameter.convertFrom0to1(parameter.getDefaultValue()));

    const auto value
        = withReadableExponents(element.getStringAttribute(state::parameters::param::value)).getDoubleValue();
    if (! std::isfinite(value))
        return std::nullopt;
    // Narrowing a double beyond float's range is undefined; the range clamps
    // anything this large to its end anyway.
    return juce::jlimit(static_cast<double>(-std::numeric_limits<float>::max()),
        static_cast<double>(std::numeric_limits<float>::max()), value);
}

// The text the framework's reader would parse: up to the stored length, the
// bytes present and the first zero byte. Empty when the header alone makes the
// framework reject the blob.
std::string_view storedText(const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return {};
    const auto declaredLength = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    const int length = juce::jmin(sizeInBytes - 8, declaredLength);
    if (length <= 0)
        return {};
    const auto* text = static_cast<const char*>(data) + 8;
    return { text, static_cast<size_t>(std::find(text, text + length, '\0') - text) };
}

// Whether a hexadecimal character reference ("&#x" and up to eight digits)
// runs into the end of the text.
bool endsInsideHexReference(std::string_view text)
{
    const auto lastNonDigit = text.find_last_not_of("0123456789abcdefABCDEF");
    if (lastNonDigit == std::string_view::npos || text.size() - 1 - lastNonDigit > 8 || lastNonDigit < 2)
        return false;
    const auto reference = text.substr(lastNonDigit - 2, 3);
    return reference == "&#x" || reference == "&#X";
}

// The parser recurses once per level of nesting, without a limit, on the
// host's thread: a few thousand levels would overflow a small thread stack.
// Every level needs a "<", and a saved state holds sixteen of them.
constexpr std::ptrdiff_t maxMarkupOpenings = 1024;

// Whether the framework's XML parser can be handed the text. It goes wrong
// on texts of five kinds, none of which the writer produces, so such a text
// is not read:
// - text with more than maxMarkupOpenings "<": nested that deep, it could
//   overflow the stack;
// - text that is not UTF-8: on a sequence cut short it steps over the text's
//   end into the memory after it;
// - text that stops inside a hexadecimal character reference: the same;
// - an entity that expands to markup (a reference that starts with "<", such
//   as "&<a>;", or one declared in a document type): the parser reads the
//   expansion as a text of its own, with the same faults at its end;
// - a processing instruction other than the declaration at the start: inside
//   an element and followed by text, the parser never returns.
bool isSafeToParse(std::string_view text)
{
    if (std::count(text.begin(), text.end(), '<') > maxMarkupOpenings
        || ! juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size()))
        || endsInsideHexReference(text) || text.find("&<") != std::string_view::npos
        || text.find("<!DOCTYPE") != std::string_view::npos)
        return false;

    auto from = text.find_first_not_of(" \t\n\v\f\r");
    if (from == std::string_view::npos)
        return true;
    if (text.compare(from, 2, "<?") == 0)
        from += 2;
    return text.find("<?", from) == std::string_view::npos;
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
    if (data == nullptr || ! isSafeToParse(storedText(data, sizeInBytes)))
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
