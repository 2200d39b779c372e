#include "ProcessingHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

// One thread runs processBlock without pause, as a host's audio thread does,
// while the message thread does everything a user and a host do there: opens
// and closes the editor, paints it, reads the display value and the level
// snapshot, moves every parameter and saves and restores state, with the
// message loop running in between so that timers and async updates fire.
// Built with ThreadSanitizer (build-tsan/, see README), any unsynchronised
// access between the two threads fails the run.
namespace {

using namespace testing_support;

constexpr int blockSize = 256;
constexpr int stepCount = 240;
constexpr int stepIntervalMilliseconds = 4;

// Runs processBlock in a loop on its own thread, holding the processor's
// callback lock for each block as the format wrappers do.
class AudioThread
{
public:
    explicit AudioThread(AudioPluginAudioProcessor& processorToRun)
        : processor(processorToRun), input(noiseWithImpulses(2, 64 * blockSize)), thread([this] { run(); })
    { }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    int blocksProcessed() const { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (int n = 0; ! stop; ++n) {
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom(channel, 0, input, channel, (n % 64) * blockSize, blockSize);
            const juce::ScopedLock callbackLock(processor.getCallbackLock());
            processor.processBlock(buffer, midi);
            ++blocks;
        }
    }

    AudioPluginAudioProcessor& processor;
    const juce::AudioBuffer<float> input;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread; // last: starts once everything it uses exists
};

// The message thread's side, one step per timer tick; stops the message loop
// after the last step.
class MessageThreadSteps : private juce::Timer
{
public:
    explicit MessageThreadSteps(AudioPluginAudioProcessor& processorToUse) : processor(processorToUse)
    {
        processor.getStateInformation(savedState);
        startTimer(stepIntervalMilliseconds);
    }

    ~MessageThreadSteps() override { stopTimer(); }

private:
    void timerCallback() override
    {
        // Open for 24 steps, long enough for the editor's own timer to fire,
        // then closed for one.
        if (step % 25 == 24)
            editor.reset();
        else if (editor == nullptr)
            editor.reset(processor.createEditorIfNeeded());

        if (editor != nullptr)
            paintEditor();
        readDisplayValueAndLevels();
        moveEveryParameter();
        if (step % 10 == 0)
            processor.getStateInformation(savedState);
        if (step % 10 == 5)
            processor.setStateInformation(savedState.getData(), static_cast<int>(savedState.getSize()));

        if (++step == stepCount) {
            editor.reset();
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

    // The editor's whole paint, children and level strip included.
    void paintEditor()
    {
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g(image);
        editor->paintEntireComponent(g, false);
    }

    // What the editor's timer and level strip read from the processor, read
    // the way they read it: the display value without a lock, the levels
    // through the snapshot the editor takes.
    void readDisplayValueAndLevels()
    {
        const float display = processor.delayDisplayValue.load();
        EXPECT_TRUE(display >= 0.0f && display <= 1.0f) << display;

        const float* levels = processor.takeLevelSnapshot();
        for (int i = 0; i < processor.numLevels; ++i)
            EXPECT_TRUE(std::isfinite(levels[i])) << i;
    }

    // As a user dragging each control: a gesture around each change.
    void moveEveryParameter()
    {
        for (auto* parameter : processor.getParameters()) {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(random.nextFloat());
            parameter->endChangeGesture();
        }
    }

    AudioPluginAudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::MemoryBlock savedState;
    juce::Random random { 20240601 };
    int step = 0;
};

} // namespace

TEST(ProcessorThreads, EditorStateAndParametersRunBesideTheAudioThread)
{
    AudioPluginAudioProcessor processor;
    TempoPlayHead playHead(133.0);
    processor.setPlayHead(&playHead);
    prepare(processor, 48000.0, blockSize);

    int blocks = 0;
    {
        AudioThread audio(processor);
        MessageThreadSteps steps(processor);
        // The framework's message loop runs once per process; ctest runs each
        // test in a process of its own.
        juce::MessageManager::getInstance()->runDispatchLoop();
        blocks = audio.blocksProcessed();
    }

    // The two threads really overlapped.
    EXPECT_GT(blocks, stepCount);
}
