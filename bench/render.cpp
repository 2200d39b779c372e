// Renders a test signal through the processor into a WAV file to listen to:
//   sorvel_render <out.wav> [seed] [seconds] [sample rate] [intensity] [animate] [wet]
// The input is the golden tests' signal: quiet noise with an impulse every
// 9973 samples, followed by a second of silence for the tail.

#include "ProcessingHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: sorvel_render <out.wav> [seed] [seconds] [sample rate] [intensity] [animate] [wet]\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto argument = [&](int index, double fallback) { return argc > index ? std::atof(argv[index]) : fallback; };
    const int seed = static_cast<int>(argument(2, 0.0));
    const double seconds = argument(3, 4.0);
    const double sampleRate = argument(4, 48000.0);

    AudioPluginAudioProcessor processor;
    *processor.seedParameter = seed;
    *processor.intensityParameter = static_cast<float>(argument(5, 0.5));
    *processor.animateParameter = static_cast<float>(argument(6, 0.5));
    *processor.wetParameter = static_cast<float>(argument(7, 0.5));
    testing_support::prepare(processor, sampleRate, 512);

    const int length = static_cast<int>(seconds * sampleRate);
    auto input = testing_support::noiseWithImpulses(2, length + static_cast<int>(sampleRate), 2024, 0.25f);
    input.clear(length, input.getNumSamples() - length);
    const auto output = testing_support::render(processor, input, 512);

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer(output, 0, output.getNumSamples())) {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << file.getFullPathName() << "\n";
    return 0;
}
