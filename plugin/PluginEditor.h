#pragma once

#include "PluginProcessor.h"
#include "XYController.h"
#include "osk_gui.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The plug-in's window: a fixed 472 by 340 component with the X/Y pad, a 3 by
// 3 grid of knobs, the level strip and the help strip. The processor's
// createEditor builds it on the message thread; the format wrapper deletes it
// before the processor. Everything here runs on the message thread.
//
// Parameters reach the controls only through the attachments held here. The
// members are declared so that every attachment is destroyed before the
// control it is attached to, and each unregisters from its parameter before
// anything else goes: no parameter callback can reach a half-destroyed editor.
class AudioPluginAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit AudioPluginAudioProcessorEditor(AudioPluginAudioProcessor& p);
    ~AudioPluginAudioProcessorEditor() override;

    // The background and the level bars; the children draw the rest.
    void paint(juce::Graphics& g) override;

    // The layout is fixed and made once by the constructor.
    void resized() override;

    // Every 33 ms: repaints the strips below the pad, so the bars move, and
    // shows the effective delay time on the delay knob.
    void timerCallback() override;

private:
    void addControl(juce::RangedAudioParameter& parameter, const juce::String& helpText);
    void setUpSyncButton(osk::Knob& knob);
    void attachDelayKnob();
    void stepSeed(int padX);
    void layoutControls();

    AudioPluginAudioProcessor& processorRef;
    juce::Rectangle<int> levelArea;                                      // where paint draws the bars
    osk::HelpComponent help;                                             // explains what the pointer is over
    juce::OwnedArray<juce::Component> controls;                          // the nine knobs, in grid order
    osk::Knob* delayKnob = nullptr;                                      // the delay time knob, owned by controls
    std::unique_ptr<juce::SliderParameterAttachment> delayAttachment;    // to seconds or to the note value
    juce::OwnedArray<juce::SliderParameterAttachment> sliderAttachments; // the other eight knobs
    juce::OwnedArray<juce::ButtonParameterAttachment> buttonAttachments; // the tempo-sync switch
    XYController xy;                                                     // the X/Y pad
    juce::ParameterAttachment xAttachment_ { *processorRef.xParameter,
        [this](float value) {
            xy.xValue = value;
            xy.repaint();
        },
        nullptr };
    juce::ParameterAttachment yAttachment_ { *processorRef.yParameter,
        [this](float value) {
            xy.yValue = value;
            xy.repaint();
        },
        nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessorEditor)
};
