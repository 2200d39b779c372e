#include "StateTextGuards.h"

#include <algorithm>

namespace stateText {

namespace {

bool hasTooMuchMarkup(std::string_view text)
{
    return std::count(text.begin(), text.end(), '<') > maxMarkupOpenings;
}

// Well-formed UTF-8 as the Unicode standard defines it. The framework's own
// check lets overlong forms through, such as C0 B9 for "9", and its parser
// decodes them to the ASCII character: the checks below, which look for
// ASCII bytes, would miss a character the parser sees.
bool isWellFormedUtf8(std::string_view text)
{
    const auto byteAt = [text](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t i = 0; i < text.size();) {
        const auto lead = byteAt(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // How many continuation bytes follow, and the range of the first,
        // which rules out overlong forms, surrogates and code points past
        // U+10FFFF.
        size_t continuations = 0;
        unsigned char lowest = 0x80;
        unsigned char highest = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            continuations = 1;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            continuations = 2;
            lowest = lead == 0xe0 ? 0xa0 : lowest;
            highest = lead == 0xed ? 0x9f : highest;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            continuations = 3;
            lowest = lead == 0xf0 ? 0x90 : lowest;
            highest = lead == 0xf4 ? 0x8f : highest;
        } else {
            return false;
        }
        if (text.size() - i - 1 < continuations || byteAt(i + 1) < lowest || byteAt(i + 1) > highest)
            return false;
        for (size_t k = 2; k <= continuations; ++k)
            if ((byteAt(i + k) & 0xc0) != 0x80)
                return false;
        i += 1 + continuations;
    }
    return true;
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

// A reference that starts with "<", such as "&<a>;", or any entity declared
// in a document type.
bool hasEntityOfMarkup(std::string_view text)
{
    return text.find("&<") != std::string_view::npos || text.find("<!DOCTYPE") != std::string_view::npos;
}

// Any processing instruction but the declaration at the start.
bool hasInstructionPastTheStart(std::string_view text)
{
    auto from = text.find_first_not_of(" \t\n\v\f\r");
    if (from == std::string_view::npos)
        return false;
    if (text.compare(from, 2, "<?") == 0)
        from += 2;
    return text.find("<?", from) != std::string_view::npos;
}

} // namespace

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

// The forms the framework's parser goes wrong on, none of which the writer
// produces.
bool isSafeToParse(std::string_view text)
{
    return ! (hasTooMuchMarkup(text)          // nested that deep, it could overflow the stack
        || ! isWellFormedUtf8(text)           // on a sequence cut short it steps over the text's end
        || endsInsideHexReference(text)       // the same
        || hasEntityOfMarkup(text)            // it parses the expansion as a text of its own, same faults
        || hasInstructionPastTheStart(text)); // inside an element and followed by text, it never returns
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

} // namespace stateText
