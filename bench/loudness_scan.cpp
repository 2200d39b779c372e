// Scans seeds x settings with continuous noise and prints the loudest cases:
// the check that no feedback loop of the engine runs away.
//   sorvel_loudness_scan [--seeds FIRST LAST] [--seconds S] [--levels DB[,DB]] [--wets W[,W]] [--rate HZ] [--block N]
//                        [--delay SECONDS | --synced NOTE BPM] [--threads N] [--top N]
//                        [--pitch-loops] [--case KEY]... [--cases FILE] [--checksums FILE]
//                        [--record DIR | --against DIR]
// Every case plays the given seconds (20 by default) of white noise whose
// peaks sit at the given level (-10 and 0 dBFS by default) into one
// processor, over the grid: the pad in the middle and at its four corners,
// intensity and animate both 0.5 or both 1, warp 0 and 1, wet 0.5 and 1 (or
// the wet levels given);
// makeup 0 dB, the delay at its default quarter second unless given. For each
// case it measures the output's peak over each 5 s window and reports the
// loudest peak after the first 5 s and how much the last window grew over
// the one before it, and the highest level the loops' limiter followed on
// the mix, read after each block. It prints the loudest cases and, per input
// level, how many cases pass 0, +6, +12 and +18 dBFS, and how many the
// limiter may have held: those whose followed level came within one block's
// fall of a key (the pitch loop's key counts at seeds that feed their pitch
// lines from the mix only), for the pitch loop, the taps and the output. In
// every other case the limiter left each bit as it was.
//
// --pitch-loops keeps only the seeds that feed their pitch lines from the mix,
// which closes the loop through the pitch lines. --case KEY (repeatable) runs
// only the named cases, keyed as the table
// prints them; --cases FILE runs the cases whose keys start the lines of the
// file (a checksum file serves). --checksums FILE writes every case's key and a checksum of its
// output bits, so that two builds' scans can be compared case by case.
// --record DIR writes each case's output as raw 32-bit floats, and --against
// DIR compares each case with the output recorded there: the largest sample
// difference and the RMS of the difference.

#include "ProcessingHelpers.h"
#include "ProcessorProbe.h"
#include "ostrane/tempo.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double windowSeconds = 5.0;
constexpr double settleSeconds = 5.0; // windows before this are not judged

struct Options {
    int32_t firstSeed = 0;
    int32_t lastSeed = 999;
    double seconds = 20.0;
    std::vector<float> levels { -10.0f, 0.0f }; // input peaks, dBFS
    std::vector<float> wets { 0.5f, 1.0f };
    double sampleRate = 48000.0;
    int blockSize = 512;
    float delaySeconds = 0.25f;
    int syncedNote = -1; // a note index when synced
    double tempo = 120.0;
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    size_t top = 40;
    bool pitchLoopsOnly = false;
    std::set<std::string> onlyKeys;
    std::string checksumFile, recordDir, againstDir;
};

struct Case {
    int32_t seed;
    float x, y;
    float intensity; // animate takes the same value
    float warp;
    float wet;
    float level; // input peaks, dBFS
};

std::string keyOf(const Case& c)
{
    char text[96];
    std::snprintf(text, sizeof text, "s%d_x%g_y%g_i%g_w%g_wet%g_in%g", c.seed, static_cast<double>(c.x),
        static_cast<double>(c.y), static_cast<double>(c.intensity), static_cast<double>(c.warp),
        static_cast<double>(c.wet), static_cast<double>(c.level));
    return text;
}

struct Result {
    std::vector<float> windowPeaks; // per 5 s window
    float peakAfterSettling = 0.0f;
    float growthDecibels = 0.0f; // last window over the one before
    bool finite = true;
    bool pitchLoop = false; // the seed feeds its pitch lines from the mix
    float mixLevel = 0.0f;  // the highest level the loops' limiter followed
    uint64_t checksum = 14695981039346656037ull;
    float largestDifference = 0.0f; // against a recorded output
    double rmsDifference = 0.0;
    bool compared = false;
};

float decibels(float gain)
{
    return gain > 0.0f ? 20.0f * std::log10(gain) : -999.0f;
}

bool feedsPitchLinesFromTheMix(int32_t seed)
{
    SeededConfiguration configuration;
    drawSeededConfiguration(seedIndexOf(seed, -8388608), configuration);
    return configuration.pitchOn == 1.0f && configuration.pitchFeedFromMix == 1.0f;
}

Result measure(const Case& c, const Options& options)
{
    AudioPluginAudioProcessor processor;
    testing_support::TempoPlayHead playHead(options.tempo);
    processor.setPlayHead(&playHead);
    *processor.seedParameter = c.seed;
    *processor.xParameter = c.x;
    *processor.yParameter = c.y;
    *processor.intensityParameter = c.intensity;
    *processor.animateParameter = c.intensity;
    *processor.delayTimeWarpParameter = c.warp;
    *processor.wetParameter = c.wet;
    *processor.delaySecondsParameter = options.delaySeconds;
    *processor.delayIsSyncedParameter = options.syncedNote >= 0;
    if (options.syncedNote >= 0)
        *processor.delayNoteDurationParameter = options.syncedNote;
    testing_support::prepare(processor, options.sampleRate, options.blockSize);

    Result result;
    result.pitchLoop = feedsPitchLinesFromTheMix(c.seed);

    const float amplitude = std::pow(10.0f, c.level / 20.0f);
    testing_support::WhiteNoise noise[2] = { { testing_support::continuousNoiseSeed(0), amplitude },
        { testing_support::continuousNoiseSeed(1), amplitude } };
    const int64_t total = static_cast<int64_t>(options.seconds * options.sampleRate);
    const int64_t window = static_cast<int64_t>(windowSeconds * options.sampleRate);
    const int64_t settle = static_cast<int64_t>(settleSeconds * options.sampleRate);

    std::ofstream record;
    std::ifstream against;
    std::vector<float> recorded(static_cast<size_t>(2 * options.blockSize));
    if (! options.recordDir.empty())
        record.open(options.recordDir + "/" + keyOf(c) + ".f32", std::ios::binary);
    if (! options.againstDir.empty()) {
        against.open(options.againstDir + "/" + keyOf(c) + ".f32", std::ios::binary);
        result.compared = against.is_open();
    }
    double squaredDifference = 0.0;

    juce::AudioBuffer<float> buffer(2, options.blockSize);
    juce::MidiBuffer midi;
    float windowPeak = 0.0f;
    for (int64_t start = 0; start < total; start += options.blockSize) {
        const int length = static_cast<int>(std::min<int64_t>(options.blockSize, total - start));
        buffer.setSize(2, length, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                buffer.setSample(channel, i, noise[channel].next());
        processor.processBlock(buffer, midi);
        result.mixLevel = std::max(result.mixLevel, ProcessorProbe(processor).loopLimiter().level);

        if (record.is_open() || result.compared) {
            // Interleaved, as a file of frames.
            for (int i = 0; i < length; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    recorded[static_cast<size_t>(2 * i + channel)] = buffer.getSample(channel, i);
            const auto bytes = static_cast<std::streamsize>(sizeof(float) * 2 * static_cast<size_t>(length));
            if (record.is_open())
                record.write(reinterpret_cast<const char*>(recorded.data()), bytes);
            if (result.compared) {
                std::vector<float> earlier(static_cast<size_t>(2 * length));
                if (! against.read(reinterpret_cast<char*>(earlier.data()), bytes))
                    result.compared = false;
                for (size_t k = 0; result.compared && k < earlier.size(); ++k) {
                    const double difference = static_cast<double>(recorded[k]) - static_cast<double>(earlier[k]);
                    result.largestDifference
                        = std::max(result.largestDifference, static_cast<float>(std::abs(difference)));
                    squaredDifference += difference * difference;
                }
            }
        }

        for (int i = 0; i < length; ++i) {
            const int64_t n = start + i;
            for (int channel = 0; channel < 2; ++channel) {
                const float v = buffer.getSample(channel, i);
                uint32_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                for (int byte = 0; byte < 4; ++byte) {
                    result.checksum ^= (bits >> (8 * byte)) & 0xffu;
                    result.checksum *= 1099511628211ull;
                }
                if (! std::isfinite(v)) {
                    result.finite = false;
                    windowPeak = 1.0e30f;
                } else {
                    windowPeak = std::max(windowPeak, std::abs(v));
                }
            }
            if ((n + 1) % window == 0 || n + 1 == total) {
                result.windowPeaks.push_back(windowPeak);
                if (n + 1 > settle)
                    result.peakAfterSettling = std::max(result.peakAfterSettling, windowPeak);
                windowPeak = 0.0f;
            }
        }
    }
    processor.releaseResources();

    const size_t n = result.windowPeaks.size();
    if (n >= 2)
        result.growthDecibels = decibels(result.windowPeaks[n - 1]) - decibels(result.windowPeaks[n - 2]);
    if (result.compared)
        result.rmsDifference = std::sqrt(squaredDifference / (2.0 * static_cast<double>(total)));
    return result;
}

std::vector<float> parseList(const char* text)
{
    std::vector<float> values;
    for (const char* p = text; *p != '\0';) {
        char* end = nullptr;
        values.push_back(std::strtof(p, &end));
        if (end == p)
            break;
        p = *end == ',' ? end + 1 : end;
    }
    return values;
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const auto needs = [&](int count) { return i + count < argc; };
        if (option == "--seeds" && needs(2)) {
            o.firstSeed = std::atoi(argv[++i]);
            o.lastSeed = std::atoi(argv[++i]);
        } else if (option == "--seconds" && needs(1)) {
            o.seconds = std::atof(argv[++i]);
        } else if (option == "--levels" && needs(1)) {
            o.levels = parseList(argv[++i]);
        } else if (option == "--wets" && needs(1)) {
            o.wets = parseList(argv[++i]);
        } else if (option == "--rate" && needs(1)) {
            o.sampleRate = std::atof(argv[++i]);
        } else if (option == "--block" && needs(1)) {
            o.blockSize = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--delay" && needs(1)) {
            o.delaySeconds = static_cast<float>(std::atof(argv[++i]));
        } else if (option == "--synced" && needs(2)) {
            o.syncedNote = std::clamp(std::atoi(argv[++i]), 0, ostrane::tempo::note_count - 1);
            o.tempo = std::atof(argv[++i]);
        } else if (option == "--threads" && needs(1)) {
            o.threads = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--top" && needs(1)) {
            o.top = static_cast<size_t>(std::max(0, std::atoi(argv[++i])));
        } else if (option == "--pitch-loops") {
            o.pitchLoopsOnly = true;
        } else if (option == "--case" && needs(1)) {
            o.onlyKeys.insert(argv[++i]);
        } else if (option == "--cases" && needs(1)) {
            std::ifstream file(argv[++i]);
            for (std::string key; file >> key; file.ignore(std::numeric_limits<std::streamsize>::max(), '\n'))
                o.onlyKeys.insert(key);
        } else if (option == "--checksums" && needs(1)) {
            o.checksumFile = argv[++i];
        } else if (option == "--record" && needs(1)) {
            o.recordDir = argv[++i];
        } else if (option == "--against" && needs(1)) {
            o.againstDir = argv[++i];
        } else {
            std::fprintf(
                stderr, "unknown or incomplete option %s (see the top of bench/loudness_scan.cpp)\n", option.c_str());
            return false;
        }
    }
    return true;
}

std::vector<Case> grid(const Options& o)
{
    const float pads[5][2] = { { 0.5f, 0.5f }, { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }, { 1.0f, 0.0f } };
    std::vector<Case> cases;
    for (int32_t seed = o.firstSeed; seed <= o.lastSeed; ++seed) {
        if (o.pitchLoopsOnly && ! feedsPitchLinesFromTheMix(seed))
            continue;
        for (const float level : o.levels)
            for (const auto& pad : pads)
                for (const float intensity : { 0.5f, 1.0f })
                    for (const float warp : { 0.0f, 1.0f })
                        for (const float wet : o.wets) {
                            const Case c { seed, pad[0], pad[1], intensity, warp, wet, level };
                            if (o.onlyKeys.empty() || o.onlyKeys.count(keyOf(c)) != 0)
                                cases.push_back(c);
                        }
    }
    return cases;
}

} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    Options options;
    if (! parse(argc, argv, options))
        return 2;
    const std::vector<Case> cases = grid(options);

    std::printf("%zu cases at %.0f Hz in blocks of %d: %.0f s of noise each, delay ", cases.size(), options.sampleRate,
        options.blockSize, options.seconds);
    if (options.syncedNote >= 0)
        std::printf("%s at %.1f BPM\n", ostrane::tempo::get_note_duration_strings()[options.syncedNote], options.tempo);
    else
        std::printf("%.3f s\n", static_cast<double>(options.delaySeconds));

    std::vector<Result> results(cases.size());
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < options.threads; ++t)
        workers.emplace_back([&] {
            for (size_t i = next++; i < cases.size(); i = next++)
                results[i] = measure(cases[i], options);
        });
    for (auto& worker : workers)
        worker.join();

    if (! options.checksumFile.empty()) {
        std::ofstream file(options.checksumFile);
        for (size_t i = 0; i < cases.size(); ++i)
            file << keyOf(cases[i]) << std::hex << " 0x" << results[i].checksum << std::dec << '\n';
    }

    std::vector<size_t> order(cases.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
        [&](size_t a, size_t b) { return results[a].peakAfterSettling > results[b].peakAfterSettling; });

    std::printf("\nloudest cases (peaks in dBFS after the first %.0f s; growth: last %.0f s window over the one "
                "before)\n",
        settleSeconds, windowSeconds);
    std::printf("%-44s %6s %8s %7s %5s %6s", "case", "input", "peak", "growth", "loop", "mix");
    if (! options.againstDir.empty())
        std::printf(" %12s %12s", "max diff", "rms diff");
    std::printf("  window peaks\n");
    for (size_t rank = 0; rank < std::min(options.top, order.size()); ++rank) {
        const Case& c = cases[order[rank]];
        const Result& r = results[order[rank]];
        std::printf("%-44s %6.0f %8.1f %7.1f %5s %6.1f", keyOf(c).c_str(), static_cast<double>(c.level),
            static_cast<double>(decibels(r.peakAfterSettling)), static_cast<double>(r.growthDecibels),
            r.pitchLoop ? "yes" : "no", static_cast<double>(decibels(r.mixLevel)));
        if (! options.againstDir.empty()) {
            if (r.compared)
                std::printf(" %12.3g %12.3g", static_cast<double>(r.largestDifference), r.rmsDifference);
            else
                std::printf(" %12s %12s", "-", "-");
        }
        std::printf(" ");
        for (const float peak : r.windowPeaks)
            std::printf(" %.1f", static_cast<double>(decibels(peak)));
        std::printf("%s\n", r.finite ? "" : "  NOT FINITE");
    }

    std::printf("\nper input level: cases, loudest, cases whose peak passes each mark (dBFS), and cases the "
                "limiter may have held\n");
    constexpr float marks[] = { 0.0f, 6.0f, 12.0f, 18.0f };
    // What the followed level falls by over one block.
    const float blockFall = static_cast<float>(
        std::pow(10.0, -LoopLimiter::fallDecibelsPerSecond * options.blockSize / options.sampleRate / 20.0));
    for (const float level : options.levels) {
        size_t count = 0, broken = 0, pitchHeld = 0, tapsHeld = 0, outputHeld = 0;
        size_t above[std::size(marks)] = {};
        float loudest = 0.0f;
        for (size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].level != level)
                continue;
            ++count;
            loudest = std::max(loudest, results[i].peakAfterSettling);
            for (size_t m = 0; m < std::size(marks); ++m)
                above[m] += decibels(results[i].peakAfterSettling) > marks[m] ? 1u : 0u;
            broken += results[i].finite ? 0u : 1u;
            pitchHeld += results[i].pitchLoop && results[i].mixLevel > LoopLimiter::pitchKey * blockFall ? 1u : 0u;
            tapsHeld += results[i].mixLevel > LoopLimiter::tapKey * blockFall ? 1u : 0u;
            outputHeld += results[i].mixLevel > LoopLimiter::outputKey * blockFall ? 1u : 0u;
        }
        std::printf("input %5.1f dBFS: %6zu cases, loudest %6.1f;", static_cast<double>(level), count,
            static_cast<double>(decibels(loudest)));
        for (size_t m = 0; m < std::size(marks); ++m)
            std::printf(" above %+.0f: %zu,", static_cast<double>(marks[m]), above[m]);
        std::printf(
            " not finite: %zu; held: pitch loop %zu, taps %zu, output %zu\n", broken, pitchHeld, tapsHeld, outputHeld);
    }
    return 0;
}
