#include "StateReaderTarget.h"

#include <gtest/gtest.h>

#include <map>

namespace {

juce::MemoryBlock corpusBlob(const char* name)
{
    juce::MemoryBlock blob;
    juce::File(SORVEL_STATE_CORPUS).getChildFile(name).loadFileAsData(blob);
    return blob;
}

} // namespace

// The checked-in blobs the fuzzer starts from (valid states, truncated and
// oversized ones, bad magic, odd XML, non-finite and very long values, invalid
// or overlong UTF-8, deep nesting), replayed in the plain, sanitizer and fuzz
// builds.
TEST(StateReader, CheckedInBlobsLeaveEveryParameterInRange)
{
    const auto blobs = juce::File(SORVEL_STATE_CORPUS).findChildFiles(juce::File::findFiles, false);
    ASSERT_FALSE(blobs.isEmpty());

    StateReaderTarget target;
    for (const auto& file : blobs) {
        SCOPED_TRACE(file.getFileName());
        juce::MemoryBlock blob;
        ASSERT_TRUE(file.loadFileAsData(blob));
        EXPECT_EQ(target.feed(static_cast<const uint8_t*>(blob.getData()), blob.getSize()), "");
    }
}

// A reader that ignored every blob would pass the test above: the valid blobs
// must load every value they hold, over a processor whose parameters all sit
// elsewhere.
TEST(StateReader, CheckedInValidBlobsLoadEveryValueTheyHold)
{
    const std::map<juce::String, float> defaults { { "bypass", 0.0f }, { "seed", 0.0f }, { "x", 0.5f }, { "y", 0.5f },
        { "wet", 0.5f }, { "animate", 0.5f }, { "intensity", 0.5f }, { "delay_is_synced", 0.0f },
        { "delay_seconds", 0.25f }, { "delay_note_duration", 15.0f }, { "delay_time_warp", 0.5f },
        { "makeup_gain_decibels", 0.0f } };
    const std::map<juce::String, float> moved { { "bypass", 1.0f }, { "seed", -1234567.0f }, { "x", 0.1f },
        { "y", 0.9f }, { "wet", 1.0f }, { "animate", 0.0f }, { "intensity", 1.0f }, { "delay_is_synced", 1.0f },
        { "delay_seconds", 2.0f }, { "delay_note_duration", 30.0f }, { "delay_time_warp", 0.0f },
        { "makeup_gain_decibels", 24.0f } };
    const struct {
        const char* file;
        const std::map<juce::String, float>& values;
    } cases[] = {
        { "valid_default_state", defaults },
        { "valid_every_parameter_moved", moved },
        { "valid_with_wrapper_data_after_it", defaults },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto blob = corpusBlob(c.file);
        ASSERT_GT(blob.getSize(), 8u);

        AudioPluginAudioProcessor processor;
        // Switches on, every other parameter at 0.7 of its range: neither the
        // default nor a value any of these blobs holds.
        for (auto* parameter : processor.getParameters())
            parameter->setValue(0.7f);
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));

        const auto ranged = processor.getRangedParameters();
        ASSERT_EQ(static_cast<size_t>(ranged.size()), c.values.size());
        for (auto* parameter : ranged)
            EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameter->getValue()), c.values.at(parameter->getParameterID()))
                << parameter->getParameterID();
    }
}
