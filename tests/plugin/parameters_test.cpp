/*
 * Checks the processor's twelve parameters against a table in host order: their IDs, names,
 * defaults, indices and the processor member that points to each. Later tests check how normalised
 * positions map to real values, the ranges' intervals and skews, and the note choices. A fixture
 * owns one processor and looks up parameters by ID for these checks.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace {

using Processor = AudioPluginAudioProcessor;

// The processor's own pointer to a parameter, as a plain function.
template <auto member> juce::RangedAudioParameter* memberOf(Processor& processor)
{
    // Turning the pointer-to-member into a plain function lets every table row store a different
    // member through one function-pointer type.
    return processor.*member;
}

struct ParameterRow {
    const char* id;
    const char* name;
    float defaultValue;
    // defaultValue is the real value and normalisedDefault its position on 0 to 1. They differ
    // wherever the range is not 0 to 1: delay_seconds has 0.25 s at 0.5 because of its skew.
    float normalisedDefault;
    juce::RangedAudioParameter* (*member)(Processor&); // the processor's pointer to it
};

// Row order must match the processor's parameter order, because the first test compares row i with
// parameter i.
const ParameterRow hostOrder[] = {
    { "bypass", "Bypass", 0.0f, 0.0f, memberOf<&Processor::bypassParameter> },
    { "seed", "Seed", 0.0f, 0.5f, memberOf<&Processor::seedParameter> },
    { "x", "X", 0.5f, 0.5f, memberOf<&Processor::xParameter> },
    { "y", "Y", 0.5f, 0.5f, memberOf<&Processor::yParameter> },
    { "wet", "Wet", 0.5f, 0.5f, memberOf<&Processor::wetParameter> },
    { "animate", "Animate", 0.5f, 0.5f, memberOf<&Processor::animateParameter> },
    { "intensity", "Intensity", 0.5f, 0.5f, memberOf<&Processor::intensityParameter> },
    { "delay_is_synced", "Delay Sync", 0.0f, 0.0f, memberOf<&Processor::delayIsSyncedParameter> },
    { "delay_seconds", "Delay Time", 0.25f, 0.5f, memberOf<&Processor::delaySecondsParameter> },
    { "delay_note_duration", "Delay Tempo", 15.0f, 0.5f, memberOf<&Processor::delayNoteDurationParameter> },
    { "delay_time_warp", "Warp", 0.5f, 0.5f, memberOf<&Processor::delayTimeWarpParameter> },
    { "makeup_gain_decibels", "Makeup", 0.0f, 0.5f, memberOf<&Processor::makeupGainDecibelsParameter> },
};

class Parameters : public ::testing::Test
{
protected:
    AudioPluginAudioProcessor processor;

    juce::RangedAudioParameter& parameter(const char* id)
    {
        for (auto* candidate : processor.getRangedParameters())
            if (candidate->getParameterID() == id)
                return *candidate;
        // Throwing on an unknown ID makes the test fail and name the ID, instead of going on
        // without a parameter.
        throw std::runtime_error(std::string("no parameter ") + id);
    }

    float realValueAt(const char* id, float normalised)
    {
        auto& p = parameter(id);
        return p.convertFrom0to1(normalised);
    }
};

} // namespace

TEST_F(Parameters, TwelveInHostOrderWithTheirNamesDefaultsAndMembers)
{
    const auto& all = processor.getParameters();
    ASSERT_EQ(all.size(), 12);
    const auto ranged = processor.getRangedParameters();
    ASSERT_EQ(ranged.size(), 12);
    for (int index = 0; index < 12; ++index) {
        const auto& row = hostOrder[index];
        SCOPED_TRACE(row.id);
        auto* p = ranged[index];
        // The ranged list must hold the same objects as the general list, at the same positions.
        EXPECT_EQ(static_cast<juce::AudioProcessorParameter*>(p), all[index]);
        EXPECT_EQ(row.member(processor), p);
        EXPECT_EQ(p->getParameterIndex(), index);
        EXPECT_EQ(p->getParameterID(), row.id);
        EXPECT_EQ(p->getName(64), row.name);
        EXPECT_EQ(p->getLabel(), "");
        EXPECT_EQ(p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_FLOAT_EQ(p->getDefaultValue(), row.normalisedDefault);
        EXPECT_FLOAT_EQ(p->getValue(), row.normalisedDefault);
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getValue()), row.defaultValue);
    }
}

TEST_F(Parameters, NormalisedPositionsMapToTheirRealValues)
{
    struct Case {
        const char* id;
        float normalised, real;
    };
    // The makeup range has a symmetric skew of 0.5, so position 0.25 lies half way from the centre
    // to the bottom; 0.5 raised to 1/0.5 gives 0.25, and 0.25 times the 24 dB half range gives −6
    // dB. For delay_seconds, 0.01 + 1.99 × 0.5^(1/0.32769027) ≈ 0.25 s.
    const Case cases[] = {
        { "delay_seconds", 0.0f, 0.01f },
        { "delay_seconds", 0.5f, 0.25f },
        { "delay_seconds", 1.0f, 2.0f },
        { "makeup_gain_decibels", 0.0f, -24.0f },
        { "makeup_gain_decibels", 0.25f, -6.0f },
        { "makeup_gain_decibels", 0.5f, 0.0f },
        { "makeup_gain_decibels", 0.75f, 6.0f },
        { "makeup_gain_decibels", 1.0f, 24.0f },
        { "seed", 0.0f, -8388608.0f },
        { "seed", 0.5f, 0.0f },
        { "seed", 1.0f, 8388608.0f },
        { "x", 0.25f, 0.25f },
        { "delay_note_duration", 0.0f, 0.0f },
        { "delay_note_duration", 1.0f, 30.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.normalised));
        EXPECT_NEAR(realValueAt(c.id, c.normalised), c.real, 1e-6f);
    }
}

TEST_F(Parameters, RangesCarryTheirIntervalsAndSkews)
{
    const auto& seconds = parameter("delay_seconds").getNormalisableRange();
    // Intervals and skews are compared exactly, so each range must be built from these very float
    // values.
    EXPECT_EQ(seconds.interval, 0.0001f);
    EXPECT_FLOAT_EQ(seconds.skew, 0.32769027f);
    EXPECT_FALSE(seconds.symmetricSkew);

    const auto& makeup = parameter("makeup_gain_decibels").getNormalisableRange();
    EXPECT_EQ(makeup.interval, 0.01f);
    EXPECT_EQ(makeup.skew, 0.5f);
    EXPECT_TRUE(makeup.symmetricSkew);

    for (const char* id : { "x", "y", "wet", "animate", "intensity", "delay_time_warp" }) {
        SCOPED_TRACE(id);
        const auto& range = parameter(id).getNormalisableRange();
        EXPECT_EQ(range.start, 0.0f);
        EXPECT_EQ(range.end, 1.0f);
        EXPECT_EQ(range.interval, 0.01f);
        EXPECT_EQ(range.skew, 1.0f);
    }
}

TEST_F(Parameters, NoteChoicesAreTheThirtyOneNoteValues)
{
    const auto& choices = processor.delayNoteDurationParameter->choices;
    ASSERT_EQ(choices.size(), 31);
    EXPECT_EQ(choices[0], "1/128");
    EXPECT_EQ(choices[15], "1/4");
    EXPECT_EQ(choices[30], "8/1");
    // Index 15 is the default, matching the real default of 15 in the table and lying at 0.5 of
    // the 0 to 30 range.
    EXPECT_EQ(processor.delayNoteDurationParameter->getIndex(), 15);
    EXPECT_EQ(processor.delayNoteDurationParameter->getCurrentValueAsText(), "1/4");
}
