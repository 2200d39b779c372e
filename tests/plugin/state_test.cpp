/*
 * Tests the processor's saved state: a four-byte magic, a four-byte length, the XML text holding
 * each parameter in its own units, and a closing zero byte. The helpers build such blobs by hand,
 * with a chosen or wrong magic and length. They wrap parameter elements in a chosen root and
 * container, read every ranged parameter back in real units, and move all parameters off their
 * defaults so that any reset shows. The tests pin the exact default document, round trips and
 * listener notification. They also pin how the reader treats malformed, oversized or merely
 * unusual input, which must change only what a valid document carries.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// Exactly what a default processor writes: one space after the declaration, no line breaks, and
// every value in real units. The size checks below rely on its length.
const char* const defaultStateXml
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <STATE name=\"ZV_Sorvel\"><VERSION major=\"1\" minor=\"1\" "
      "patch=\"0\" semver=\"1.1.0\"/><PARAMETERS><PARAM id=\"bypass\" value=\"0.0\"/><PARAM id=\"seed\" "
      "value=\"0.0\"/><PARAM id=\"x\" value=\"0.5\"/><PARAM id=\"y\" value=\"0.5\"/><PARAM id=\"wet\" "
      "value=\"0.5\"/><PARAM id=\"animate\" value=\"0.5\"/><PARAM id=\"intensity\" value=\"0.5\"/><PARAM "
      "id=\"delay_is_synced\" value=\"0.0\"/><PARAM id=\"delay_seconds\" value=\"0.25\"/><PARAM "
      "id=\"delay_note_duration\" value=\"15.0\"/><PARAM id=\"delay_time_warp\" value=\"0.5\"/><PARAM "
      "id=\"makeup_gain_decibels\" value=\"0.0\"/></PARAMETERS></STATE>";

// Lays a blob out as the writer does: magic, length, text, then a zero byte, so its size is the
// text's size plus 9. A negative declaredLength means the text's real size, and any other value
// lets a test give a false length. For example, blob("") is 9 bytes, a header and a terminator.
// The default magic is the one a saved state carries.
juce::MemoryBlock blob(const std::string& text, juce::int64 declaredLength = -1, juce::uint32 magic = 0x21324356)
{
    juce::MemoryOutputStream out;
    out.writeInt(static_cast<int>(magic));
    // Cast to int, so 0x80000010 goes out with its top bit set, that is, as a negative length.
    out.writeInt(static_cast<int>(declaredLength < 0 ? static_cast<juce::int64>(text.size()) : declaredLength));
    out.write(text.data(), text.size());
    // The terminator follows the text and is not counted in the length.
    out.writeByte(0);
    return out.getMemoryBlock();
}

// The root and container tag names can be changed, so that rows can test other names and capitals;
// the name attribute is always written.
std::string document(
    const std::string& params, const std::string& root = "STATE", const std::string& container = "PARAMETERS")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + " name=\"ZV_Sorvel\"><" + container + ">" + params
        + "</" + container + "></" + root + ">";
}

// Converts with convertFrom0to1, so comparisons are made in the units the document stores rather
// than as normalised 0..1 values.
std::map<juce::String, float> realValues(AudioPluginAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* p : processor.getRangedParameters())
        values[p->getParameterID()] = p->convertFrom0to1(p->getValue());
    return values;
}

// A processor whose parameters all differ from their defaults, so that a
// reset to a default shows.
void moveAwayFromDefaults(AudioPluginAudioProcessor& processor)
{
    *processor.bypassParameter = true;
    *processor.seedParameter = 5;
    *processor.xParameter = 0.3f;
    *processor.yParameter = 0.7f;
    *processor.wetParameter = 0.8f;
    *processor.animateParameter = 0.1f;
    *processor.intensityParameter = 0.9f;
    *processor.delayIsSyncedParameter = true;
    *processor.delaySecondsParameter = 1.0f;
    *processor.delayNoteDurationParameter = 3;
    *processor.delayTimeWarpParameter = 0.2f;
    *processor.makeupGainDecibelsParameter = -3.0f;
}

} // namespace

TEST(State, DefaultProcessorWritesTheExactDocument)
{
    AudioPluginAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation(block);

    const auto expected = std::string(defaultStateXml);
    // Nine extra bytes: four of magic, four of length and the trailing zero.
    ASSERT_EQ(block.getSize(), expected.size() + 9);
    const auto* bytes = static_cast<const unsigned char*>(block.getData());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "VC2!");
    // Bytes 4 to 7 are combined low byte first, the order in which the writer stores the length.
    const auto length = static_cast<size_t>(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24);
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 8, length), expected);
    // The zero byte sits just past the counted text.
    EXPECT_EQ(bytes[8 + length], 0);
}

TEST(State, ValuesAreWrittenInTheirOwnUnitsAsDoubles)
{
    // Three values chosen so that their text shows the units: a float written as a double, a
    // negative decibel value and the highest seed.
    AudioPluginAudioProcessor processor;
    *processor.delaySecondsParameter = 0.01f;
    *processor.seedParameter = 8388608;
    *processor.makeupGainDecibelsParameter = -6.0f;
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);
    const auto* parameters = xml->getChildByName("PARAMETERS");
    ASSERT_NE(parameters, nullptr);
    const auto text
        = [&](const char* id) { return parameters->getChildByAttribute("id", id)->getStringAttribute("value"); };
    // 0.01f is held as a float and written as a double, so the text carries the float's exact
    // value rather than 0.01.
    EXPECT_EQ(text("delay_seconds"), "0.009999999776482582");
    EXPECT_EQ(text("makeup_gain_decibels"), "-6.0");
    // Compared as a number, so any text that reads back as 8388608 passes.
    EXPECT_EQ(text("seed").getDoubleValue(), 8388608.0);
}

TEST(State, SavingReplacesWhatTheBlockHeld)
{
    AudioPluginAudioProcessor processor;
    // A zeroed 5000-byte block goes in; saving must replace its contents rather than append to
    // them, which leaves exactly the default size.
    juce::MemoryBlock block(5000, true);
    processor.getStateInformation(block);
    EXPECT_EQ(block.getSize(), std::string(defaultStateXml).size() + 9);
}

TEST(State, RestoringASavedBlobRestoresEveryParameter)
{
    AudioPluginAudioProcessor source;
    moveAwayFromDefaults(source);
    juce::MemoryBlock block;
    source.getStateInformation(block);

    AudioPluginAudioProcessor restored;
    // A fresh processor at its defaults takes the blob, so any parameter that is not restored
    // still differs from the source.
    restored.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_EQ(realValues(restored), realValues(source));

    // Extreme values survive the text round trip too.
    *source.seedParameter = -8388608;
    *source.delaySecondsParameter = 0.01f;
    // The same block is reused, and saving replaces it, as the previous test requires.
    source.getStateInformation(block);
    restored.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_EQ(realValues(restored), realValues(source));
}

TEST(State, RestoringNotifiesTheParametersListeners)
{
    // Counts value changes, and fails on any gesture begin or end, because restoring must not
    // report gestures.
    struct Counter : juce::AudioProcessorParameter::Listener {
        int changes = 0;
        void parameterValueChanged(int, float) override { ++changes; }
        void parameterGestureChanged(int, bool) override { ADD_FAILURE() << "no gesture expected"; }
    } counter;

    AudioPluginAudioProcessor processor;
    processor.wetParameter->addListener(&counter);
    const auto data = blob(document("<PARAM id=\"wet\" value=\"0.25\"/>"));
    processor.setStateInformation(data.getData(), static_cast<int>(data.getSize()));
    processor.wetParameter->removeListener(&counter);
    // One notification for the single wet element in the document.
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(processor.wetParameter->get(), 0.25f);
}

TEST(State, UnusualBlobsChangeOnlyWhatTheyCarry)
{
    struct Case {
        const char* what;
        juce::MemoryBlock data;
        std::map<juce::String, float> changed; // every other parameter keeps its value
    };
    // Wet at 0.25 differs both from its default of 0.5 and from the 0.8 that moveAwayFromDefaults
    // sets, so a load and a reset are both visible.
    const std::string wetHalf = "<PARAM id=\"wet\" value=\"0.25\"/>";
    const std::string fullText = document(wetHalf);
    juce::MemoryBlock eightBytes = blob("");
    // Cut back to the header alone: magic and length, with no text and no terminator.
    eightBytes.setSize(8);
    // The header claims 1000 bytes more than exist. Once the terminator is dropped, the reader
    // must stop at the end of the block, and this row still expects wet to load.
    juce::MemoryBlock cutShort = blob(fullText, static_cast<juce::int64>(fullText.size()) + 1000);
    cutShort.setSize(cutShort.getSize() - 1); // no terminating zero: the text ends where the bytes do
    juce::MemoryBlock zeroInside = blob(fullText);
    // Offset 8 skips the header, so this zeroes the '<' of <PARAMETERS>, and the text ends before
    // any parameter.
    static_cast<char*>(zeroInside.getData())[8 + fullText.find("<PARAMETERS>")] = 0;

    // Each row lists only what changes. With "attribute names in other capitals", ID does not
    // match, so wet keeps 0.8, while Value counts as missing, so x resets to 0.5. In the snapping
    // row, 14.6 goes to the step at 15 and 0.7 turns bypass on. "abc" reads as 0 and snaps up to
    // 0.01, the lowest delay_seconds.
    const Case cases[] = {
        { "eight bytes", eightBytes, {} },
        { "wrong magic", blob(fullText, -1, 0x21324357), {} },
        { "length zero", blob(fullText, 0), {} },
        { "length with the top bit set", blob(fullText, 0x80000010), {} },
        { "length beyond the bytes present", cutShort, { { "wet", 0.25f } } },
        { "zero byte ends the text early", zeroInside, {} },
        { "not well-formed", blob("<STATE><PARAMETERS><PARAM id=\"wet\" value=\"0.25\"/>"), {} },
        { "no parameters element", blob("<STATE name=\"ZV_Sorvel\"><PARAM id=\"wet\" value=\"0.25\"/></STATE>"), {} },
        { "indented over several lines",
            blob("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<STATE name=\"ZV_Sorvel\">\n  <PARAMETERS>\n"
                 "    <PARAM id=\"wet\" value=\"0.25\"/>\n    <PARAM id=\"x\" value=\"0.75\"/>\n  </PARAMETERS>\n"
                 "</STATE>\n"),
            { { "wet", 0.25f }, { "x", 0.75f } } },
        { "other root name and version",
            blob("<OTHER name=\"Something\"><VERSION major=\"9\" minor=\"0\" patch=\"1\" semver=\"9.0.1\"/>"
                 "<PARAMETERS>"
                + wetHalf + "</PARAMETERS></OTHER>"),
            { { "wet", 0.25f } } },
        { "container in lower case", blob(document(wetHalf, "STATE", "parameters")), { { "wet", 0.25f } } },
        { "container in mixed case", blob(document(wetHalf, "STATE", "Parameters")), { { "wet", 0.25f } } },
        { "attribute names in other capitals",
            blob(document("<PARAM ID=\"wet\" value=\"0.25\"/><PARAM id=\"x\" Value=\"0.75\"/>")), { { "x", 0.5f } } },
        { "child with another tag", blob(document("<SOMETHING id=\"wet\" value=\"0.25\"/>")), { { "wet", 0.25f } } },
        { "first of two elements with one id",
            blob(document("<PARAM id=\"wet\" value=\"0.25\"/><PARAM id=\"wet\" value=\"0.75\"/>")),
            { { "wet", 0.25f } } },
        { "id values compare case-sensitively", blob(document("<PARAM id=\"WET\" value=\"0.25\"/>")), {} },
        { "unknown ids are ignored", blob(document("<PARAM id=\"nothing\" value=\"0.25\"/>" + wetHalf)),
            { { "wet", 0.25f } } },
        { "missing value resets to the default",
            blob(document("<PARAM id=\"wet\"/><PARAM id=\"delay_seconds\"/><PARAM id=\"seed\"/>")),
            { { "wet", 0.5f }, { "delay_seconds", 0.25f }, { "seed", 0.0f } } },
        { "text without a number reads as zero, then snaps into the range",
            blob(document("<PARAM id=\"delay_seconds\" value=\"abc\"/><PARAM id=\"wet\" value=\" 0.25\"/>")),
            { { "delay_seconds", 0.01f }, { "wet", 0.25f } } },
        { "out of range values are clamped",
            blob(document("<PARAM id=\"seed\" value=\"9999999\"/><PARAM id=\"makeup_gain_decibels\" "
                          "value=\"-1e300\"/><PARAM id=\"x\" value=\"1e300\"/>")),
            { { "seed", 8388608.0f }, { "makeup_gain_decibels", -24.0f }, { "x", 1.0f } } },
        { "values snap to the parameter's steps",
            blob(document("<PARAM id=\"delay_note_duration\" value=\"14.6\"/><PARAM id=\"bypass\" value=\"0.7\"/>")),
            { { "delay_note_duration", 15.0f }, { "bypass", 1.0f } } },
        { "values that are not finite leave their parameter alone",
            blob(document("<PARAM id=\"wet\" value=\"nan\"/><PARAM id=\"x\" value=\"inf\"/><PARAM id=\"y\" "
                          "value=\"-inf\"/><PARAM id=\"seed\" value=\"1e999\"/>"
                          "<PARAM id=\"animate\" value=\"0.25\"/>")),
            { { "animate", 0.25f } } },
        // The framework's parser would step over the text's end into the
        // memory after it.
        { "text that is not UTF-8 changes nothing", blob(document(wetHalf) + "\xf4"), {} },
        { "text that stops inside a character reference changes nothing",
            blob("<STATE><PARAMETERS>" + wetHalf + "&#x4"), {} },
        // The framework's parser would read these entities' expansions as
        // markup and step over their ends.
        { "an entity that starts with markup changes nothing",
            blob("<STATE><PARAMETERS>" + wetHalf + "&<a>&#x41;</PARAMETERS></STATE>"), {} },
        { "a document type changes nothing",
            blob("<!DOCTYPE STATE [<!ENTITY e \"<a>&#x41\">]><STATE><PARAMETERS>" + wetHalf
                + "&e;</PARAMETERS></STATE>"),
            {} },
        // The framework's parser never returns from an instruction that text
        // follows inside an element; the writer writes none but the declaration.
        { "an instruction inside an element changes nothing",
            blob("<STATE><PARAMETERS>" + wetHalf + "<?pi?>text</PARAMETERS></STATE>"), {} },
        { "an instruction before markup changes nothing too",
            blob("<STATE><?pi?><PARAMETERS>" + wetHalf + "</PARAMETERS></STATE>"), {} },
        // The framework's reader would wrap these exponents around its int: x
        // would read 10, y 0.5.
        { "exponents too long for the reader mean infinity or zero",
            blob(document("<PARAM id=\"x\" value=\"1e4294967297\"/><PARAM id=\"y\" value=\"5e-4294967297\"/>"
                          "<PARAM id=\"seed\" value=\"1E+99999999999\"/><PARAM id=\"wet\" "
                          "value=\"2.5e-00000000000000000001\"/>")),
            { { "y", 0.0f }, { "wet", 0.25f } } },
        // The reference stands for a character the reader stops at, however
        // many digits follow it: x reads 1000.
        { "an exponent ends where the reader stops",
            blob(document("<PARAM id=\"x\" value=\"1e3&#x080000000000000000000000000\"/>")), { { "x", 1.0f } } },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh processor for each row, so that one row's load cannot leak into the next.
        AudioPluginAudioProcessor processor;
        moveAwayFromDefaults(processor);
        // Starts from the moved values and overlays the row's changes. Every parameter is then
        // checked, so a change the row does not list fails.
        auto expected = realValues(processor);
        for (const auto& [id, value] : c.changed)
            expected[id] = value;

        processor.setStateInformation(c.data.getData(), static_cast<int>(c.data.getSize()));
        const auto actual = realValues(processor);
        // EXPECT_FLOAT_EQ allows a few units in the last place, and the id in the message names
        // the parameter that differs.
        for (const auto& [id, value] : expected)
            EXPECT_FLOAT_EQ(actual.at(id), value) << id;
    }
}

TEST(State, NullOrEmptyDataChangesNothing)
{
    AudioPluginAudioProcessor processor;
    moveAwayFromDefaults(processor);
    const auto before = realValues(processor);
    // A null pointer with a nonzero size, sizes of zero, and a size of -5 on a text shorter than
    // the header must all be refused before anything is read.
    processor.setStateInformation(nullptr, 100);
    processor.setStateInformation(nullptr, 0);
    processor.setStateInformation("", 0);
    processor.setStateInformation("VC2!", -5);
    EXPECT_EQ(realValues(processor), before);
}

TEST(State, DeeplyNestedDocumentsAreRefusedWithoutRecursing)
{
    // Nested a hundred thousand levels deep the framework's parser would
    // overflow the stack.
    std::string deep = "<STATE><PARAMETERS><PARAM id=\"wet\" value=\"0.25\"/>";
    // Each <a> stays open, so the nesting deepens by one on every pass. With this many openings
    // the text is also far past the 1024 limit that the next test pins.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    deep += "</PARAMETERS></STATE>";

    AudioPluginAudioProcessor processor;
    moveAwayFromDefaults(processor);
    const auto before = realValues(processor);
    const auto deepBlob = blob(deep);
    // Must return without overflowing the stack, and must leave every moved value in place, wet
    // included.
    processor.setStateInformation(deepBlob.getData(), static_cast<int>(deepBlob.getSize()));
    EXPECT_EQ(realValues(processor), before);
}

TEST(State, TextsWithUpTo1024MarkupOpeningsLoadAndLongerOnesAreRefused)
{
    struct Case {
        int openings; // "<" in the whole text
        float wet;    // what wet holds afterwards
    };
    // At 1024 openings wet loads as 0.25; one more opening gets the text refused, and wet keeps
    // the 0.8 set by moveAwayFromDefaults.
    const Case cases[] = { { 1024, 0.25f }, { 1025, 0.8f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.openings);
        // Five "<" around the wet element, the rest in empty siblings.
        std::string text = "<STATE><PARAMETERS><PARAM id=\"wet\" value=\"0.25\"/>";
        // Starts at 5 because the prefix and suffix already hold five '<': STATE, PARAMETERS,
        // PARAM and the two closing tags. Each <b/> adds one, so 1024 openings append 1019
        // siblings.
        for (int i = 5; i < c.openings; ++i)
            text += "<b/>";
        text += "</PARAMETERS></STATE>";
        // Checks the count itself, so that a change to the prefix cannot quietly move the limit
        // under test.
        ASSERT_EQ(std::count(text.begin(), text.end(), '<'), c.openings);

        AudioPluginAudioProcessor processor;
        moveAwayFromDefaults(processor);
        const auto data = blob(text);
        processor.setStateInformation(data.getData(), static_cast<int>(data.getSize()));
        EXPECT_FLOAT_EQ(processor.wetParameter->get(), c.wet);
    }
}

TEST(State, UnusualButValidTextsStillLoad)
{
    // Other software may rewrite a saved state in these ways; none of them
    // is one of the forms the reader refuses.
    struct Case {
        const char* what;
        std::string text;
    };
    // Wet at 0.25 and x at 0.75 both differ from the moved 0.8 and 0.3, so each row's load shows
    // on both parameters.
    const std::string wetAndX = "<PARAM id=\"wet\" value=\"0.25\"/><PARAM id=\"x\" value=\"0.75\"/>";
    const Case cases[] = {
        { "non-ASCII UTF-8 in a value and in a name",
            "<STATE name=\"Z\xc3\xbc"
            "rich \xe2\x99\xaa\"><PARAMETERS><PARAM id=\"wet\" value=\"0.25 \xc3\xa9\"/>"
            "<PARAM id=\"x\" value=\"0.75\"/></PARAMETERS></STATE>" },
        { "non-ASCII UTF-8 in a comment",
            "<STATE><!-- Gr\xc3\xbc\xc3\x9f"
            "e \xf0\x9f\x8e\xb5 --><PARAMETERS>"
                + wetAndX + "</PARAMETERS></STATE>" },
        { "whitespace before the declaration",
            " \n\t<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<STATE><PARAMETERS>" + wetAndX
                + "</PARAMETERS></STATE>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioPluginAudioProcessor processor;
        moveAwayFromDefaults(processor);
        // Each text gets the usual magic, length and terminator, so only its content differs from
        // a saved state.
        const auto data = blob(c.text);
        processor.setStateInformation(data.getData(), static_cast<int>(data.getSize()));
        // Exact equality holds because 0.25 and 0.75 are exact in float; in the first row the text
        // after 0.25 does not stop the number from being read.
        EXPECT_EQ(processor.wetParameter->get(), 0.25f);
        EXPECT_EQ(processor.xParameter->get(), 0.75f);
    }
}
