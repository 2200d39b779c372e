#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace testing_support {

// A play head that reports a tempo when it has one, and nothing else.
class TempoPlayHead : public juce::AudioPlayHead
{
public:
    explicit TempoPlayHead(std::optional<double> tempo = std::nullopt) : bpm(tempo) { }

    std::optional<double> bpm; // the tempo reported from the next call on

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm(*bpm);
        return info;
    }
};

} // namespace testing_support
