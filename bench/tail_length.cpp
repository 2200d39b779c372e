// Measures how long the processor keeps sounding once its input stops, at the
// settings that ring longest: the figures behind the infinite tail it reports.
//   sorvel_tail_length [seconds after the burst] [sample rate] [threads] [seed]
// Every case plays two seconds of silence (the controls settle on the
// settings), a tenth of a second of noise with a click, then silence for the
// given time (60 s by default). In the "moved" cases the pad stands in the
// middle until the burst ends and then jumps to the case's corner, as
// automation does after the material. It prints, per case, the time from the
// end of the burst to the last output sample at or above -100 dBFS; for a case
// still sounding at the end, the peak of every 10 s window and where the decay
// of the second half of the windows, continued, would cross -100 dBFS. A seed
// as the last argument measures that seed's cases alone.

#include "ProcessingHelpers.h"
#include "ostrane/tempo.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr float threshold = 1.0e-5f; // -100 dBFS
constexpr double settleSeconds = 2.0;
constexpr double burstSeconds = 0.1;
constexpr double windowSeconds = 10.0;
constexpr int blockSize = 512;
constexpr double slowTempo = 40.0; // beats per minute: "8/1" is 48 s there, held at the 5 s maximum

struct Case {
    int32_t seed;
    bool synced; // "8/1" at the slow tempo, else the longest free time, 2 s
    float warp;
    float x, y;
    bool moved; // x and y sit at 0.5 until the burst ends
};

struct Result {
    double tailSeconds = 0.0;   // end of the burst to the last loud sample
    bool ringsToTheEnd = false; // a sample of the last window reached the threshold
    std::vector<float> windowPeaks;
};

// Samples rounded down to whole blocks, so that a moved pad jumps exactly at
// the end of the burst.
int wholeBlocks(double samples)
{
    return static_cast<int>(samples) / blockSize * blockSize;
}

float decibels(float gain)
{
    return gain > 0.0f ? 20.0f * std::log10(gain) : -999.0f;
}

Result measure(const Case& c, double seconds, double sampleRate)
{
    AudioPluginAudioProcessor processor;
    testing_support::TempoPlayHead playHead(slowTempo);
    processor.setPlayHead(&playHead);
    *processor.seedParameter = c.seed;
    *processor.intensityParameter = 1.0f;
    *processor.animateParameter = 1.0f;
    *processor.wetParameter = 1.0f;
    *processor.delayIsSyncedParameter = c.synced;
    *processor.delaySecondsParameter = 2.0f;
    *processor.delayNoteDurationParameter = ostrane::tempo::note_count - 1;
    *processor.delayTimeWarpParameter = c.warp;
    *processor.xParameter = c.moved ? 0.5f : c.x;
    *processor.yParameter = c.moved ? 0.5f : c.y;
    testing_support::prepare(processor, sampleRate, blockSize);

    const int settle = wholeBlocks(settleSeconds * sampleRate);
    const int burst = wholeBlocks(burstSeconds * sampleRate);
    const int window = static_cast<int>(windowSeconds * sampleRate);
    const int64_t after = static_cast<int64_t>(seconds * sampleRate);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const auto noise = testing_support::noiseWithImpulses(2, burst, 2024, 0.5f);

    Result result;
    int64_t lastLoud = -1; // counted from the end of the burst
    float windowPeak = 0.0f;
    for (int64_t start = -(settle + burst); start < after; start += blockSize) {
        buffer.clear();
        for (int i = 0; i < blockSize; ++i) {
            const int64_t n = start + i + burst; // index into the burst
            if (n >= 0 && n < burst)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample(channel, i, noise.getSample(channel, static_cast<int>(n)));
        }
        if (start == 0 && c.moved) {
            *processor.xParameter = c.x;
            *processor.yParameter = c.y;
        }
        processor.processBlock(buffer, midi);

        for (int i = 0; i < blockSize; ++i) {
            const int64_t n = start + i; // from the end of the burst
            if (n < 0 || n >= after)
                continue;
            const float level = std::max(std::abs(buffer.getSample(0, i)), std::abs(buffer.getSample(1, i)));
            if (level >= threshold || ! std::isfinite(level))
                lastLoud = n;
            windowPeak = std::max(windowPeak, std::isfinite(level) ? level : 1.0e30f);
            if ((n + 1) % window == 0 || n + 1 == after) {
                result.windowPeaks.push_back(windowPeak);
                windowPeak = 0.0f;
            }
        }
    }
    processor.releaseResources();

    result.tailSeconds = static_cast<double>(lastLoud + 1) / sampleRate;
    result.ringsToTheEnd = lastLoud >= after - window;
    return result;
}

std::vector<int32_t> seedTable()
{
    // The default seed; the first three seeds with every section on and the
    // neighbour of the first; the first seed that crosses the main lines'
    // feedback into a band-pass filter, and the first that feeds the pitch
    // lines from the mix with the main lines off.
    const int32_t allOn = testing_support::findSeed(testing_support::everySectionOn);
    std::vector<int32_t> seeds { 0, allOn, allOn + 1 };
    int32_t start = allOn + 2;
    for (int i = 0; i < 2; ++i) {
        start = testing_support::findSeed(testing_support::everySectionOn, start);
        seeds.push_back(start++);
    }
    seeds.push_back(testing_support::findSeed([](const SeededConfiguration& c) {
        return c.mainLinesOn && c.lineCrossRouting == 1.0f && c.filterMode == 2 && c.engineOn;
    }));
    seeds.push_back(testing_support::findSeed([](const SeededConfiguration& c) {
        return c.pitchOn == 1.0f && c.pitchFeedFromMix == 1.0f && c.engineOn && ! c.mainLinesOn;
    }));
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const double sampleRate = argc > 2 ? std::atof(argv[2]) : 48000.0;
    const int threads = argc > 3 ? std::atoi(argv[3]) : static_cast<int>(std::thread::hardware_concurrency());

    std::vector<int32_t> seeds = seedTable();
    if (argc > 4)
        seeds = { static_cast<int32_t>(std::atoi(argv[4])) };

    std::vector<Case> cases;
    const float corners[5][2] = { { 0.5f, 0.5f }, { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }, { 1.0f, 0.0f } };
    for (const int32_t seed : seeds)
        for (const bool synced : { false, true })
            for (const float warp : { 0.0f, 1.0f })
                for (const bool moved : { false, true })
                    for (const auto& xy : corners)
                        if (! moved || xy[0] != 0.5f)
                            cases.push_back({ seed, synced, warp, xy[0], xy[1], moved });

    std::printf("%zu cases at %.0f Hz: intensity 1, animate 1, wet 1, makeup 0 dB; %d samples of noise after %d "
                "samples of silence, then %.0f s of silence; threshold -100 dBFS\n",
        cases.size(), sampleRate, wholeBlocks(burstSeconds * sampleRate), wholeBlocks(settleSeconds * sampleRate),
        seconds);

    std::vector<Result> results(cases.size());
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < std::max(threads, 1); ++t)
        workers.emplace_back([&] {
            for (size_t i = next++; i < cases.size(); i = next++)
                results[i] = measure(cases[i], seconds, sampleRate);
        });
    for (auto& worker : workers)
        worker.join();

    double longestEnded = 0.0;
    double longestEstimate = 0.0;
    int ringing = 0;
    int undecaying = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Result& r = results[i];
        std::printf("seed %8d  %-9s  warp %.0f  %s x %.1f y %.1f  ", c.seed, c.synced ? "8/1@40bpm" : "2 s free",
            c.warp, c.moved ? "moved to" : "fixed at", c.x, c.y);
        if (! r.ringsToTheEnd) {
            longestEnded = std::max(longestEnded, r.tailSeconds);
            std::printf("below -100 dBFS after %.2f s\n", r.tailSeconds);
            continue;
        }

        ++ringing;
        std::printf("sounding at %.0f s, peaks per %.0f s (dBFS):", seconds, windowSeconds);
        for (const float peak : r.windowPeaks)
            std::printf(" %.1f", decibels(peak));
        // The average decay per window over the second half of the windows;
        // a network that holds its content wanders about a level instead.
        const size_t n = r.windowPeaks.size();
        const size_t from = n / 2;
        const float decay = n >= 2 && from < n - 1
            ? (decibels(r.windowPeaks[from]) - decibels(r.windowPeaks[n - 1])) / static_cast<float>(n - 1 - from)
            : 0.0f;
        if (decay > 0.05f) {
            const double estimate = seconds + (decibels(r.windowPeaks[n - 1]) + 100.0) / decay * windowSeconds;
            longestEstimate = std::max(longestEstimate, estimate);
            std::printf("; at that decay below -100 dBFS after about %.0f s\n", estimate);
        } else {
            ++undecaying;
            std::printf("; no decay\n");
        }
    }
    std::printf("longest tail that ended: %.2f s; sounding at %.0f s: %d of %zu cases, of which %d without decay; "
                "longest estimate of the others: %.0f s\n",
        longestEnded, seconds, ringing, cases.size(), undecaying, longestEstimate);
    return 0;
}
