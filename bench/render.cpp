// Renders one case of the golden render to a WAV file to listen to:
//   sorvel_render <case> <out.wav>
// The case's input, settings, tempo, layout, rate and block size are the
// golden test's own (tests/support/GoldenRender.cpp). The file holds the
// output as 32-bit float samples, bit for bit, and the checksum printed is the
// one golden_render_test.cpp pins for the case.

#include "GoldenRender.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

void printUsage(const std::vector<testing_support::GoldenCase>& cases)
{
    std::cerr << "usage: sorvel_render <case> <out.wav>\ncases:\n";
    for (const auto& c : cases)
        std::cerr << "  " << c.name << "  (seed " << c.seed << ", " << c.description << ")\n";
}

} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto cases = testing_support::goldenCases();
    if (argc != 3) {
        printUsage(cases);
        return 2;
    }
    const auto chosen = std::find_if(cases.begin(), cases.end(), [&](const auto& c) { return c.name == argv[1]; });
    if (chosen == cases.end()) {
        std::cerr << "no case named " << argv[1] << "\n";
        printUsage(cases);
        return 2;
    }

    const auto output = testing_support::renderGoldenCase(*chosen);

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]);
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(new juce::FileOutputStream(file),
        chosen->sampleRate, static_cast<unsigned int>(output.getNumChannels()), 32, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer(output, 0, output.getNumSamples())) {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << file.getFullPathName() << " (seed " << chosen->seed << ", " << chosen->description
              << ")\nchecksum " << testing_support::checksumText(testing_support::goldenChecksum(output)) << "\n";
    return 0;
}
