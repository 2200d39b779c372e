#include "PluginEditor.h"

#include "EditorColours.h"
#include "ostrane/pcg32.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int margin = 12;      // around the window's content and between the pad, the strips and the help
constexpr int padSide = 228;    // the X/Y pad is square
constexpr int gridGap = 4;      // between the pad and the knob grid, and between grid rows
constexpr int cellSide = 72;    // one knob
constexpr int knobsPerRow = 3;  // the grid is three knobs wide
constexpr int levelHeight = 48; // the level strip
constexpr int helpHeight = 16;  // the help strip
constexpr int refreshPeriodMs = 33;

// The bars stay in place from frame to frame: every paint draws their offsets
// from a generator seeded alike, so only their lengths move.
constexpr uint64_t barOffsetState = 12347;
constexpr int maxBars = 12;

} // namespace

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor(AudioPluginAudioProcessor& p)
    : AudioProcessorEditor(p), processorRef(p)
{
    // Neither a look-and-feel of its own nor a parent yet: this is the shared
    // default, so every editor in the process takes these colours.
    editorColours::install(getLookAndFeel());

    addAndMakeVisible(xy);
    help.setHelpText(xy, "Drag to change X and Y, double click on left or right half to step Seed up or down");

    xy.onDoubleClick = [this](int x, int) { stepSeed(x); };
    xy.onDragStart = [this] {
        xAttachment_.beginGesture();
        yAttachment_.beginGesture();
    };
    xy.onValueChange = [this] {
        xAttachment_.setValueAsPartOfGesture(xy.xValue);
        yAttachment_.setValueAsPartOfGesture(xy.yValue);
    };
    xy.onDragEnd = [this] {
        xAttachment_.endGesture();
        yAttachment_.endGesture();
    };
    xAttachment_.sendInitialUpdate();
    yAttachment_.sendInitialUpdate();

    // The knobs in grid order, left to right and top to bottom.
    const auto warpHelp
        = "Changes the lengths of delays relative to the value set by " + p.delaySecondsParameter->getName(64);
    addControl(*p.seedParameter, "Choose between different signal paths and parameter configurations");
    addControl(*p.animateParameter, "Add movement to the sound");
    addControl(*p.intensityParameter, "Higher values allow more extreme settings for feedback, filter resonance, etc.");
    addControl(*p.xParameter, "Change parameters assigned to the X axis");
    addControl(*p.delaySecondsParameter, "Delay time in seconds");
    addControl(*p.delayTimeWarpParameter, warpHelp);
    addControl(*p.yParameter, "Change parameters assigned to the Y axis");
    addControl(*p.makeupGainDecibelsParameter, "Volume of the processed signal (in dB)");
    addControl(*p.wetParameter, "Ratio of the processed (wet) and un-processed (dry) signals");

    for (auto* control : controls)
        addAndMakeVisible(control);

    help.setDefaultText(juce::String("Sorvel v") + JucePlugin_VersionString);
    addAndMakeVisible(help);

    layoutControls();
    startTimer(refreshPeriodMs);
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor() = default;

void AudioPluginAudioProcessorEditor::paint(juce::Graphics& g)
{
    const auto fill
        = editorColours::schemeFor(*this).getUIColour(juce::LookAndFeel_V4::ColourScheme::UIColour::defaultFill);
    g.fillAll(editorColours::windowBackgroundFor(*this));

    auto rows = levelArea.toFloat();
    const float left = rows.getX();
    const float width = rows.getWidth();

    const float* levels = processorRef.takeLevelSnapshot();

    const int numBars = std::min(processorRef.numLevels, maxBars);
    const float rowHeight = rows.getHeight() / static_cast<float>(numBars);

    ostrane::Pcg32 offsets;
    ostrane::pcg32_seed(&offsets, barOffsetState, ostrane::pcg32_stream);

    // Single precision in this order throughout: the rounded edges decide
    // which pixels a bar covers.
    for (int i = 0; i < numBars; ++i) {
        const float level = std::min(std::abs(levels[i]), 1.0f);
        g.setColour(fill.withMultipliedBrightness(0.75f + 0.5f * processorRef.intensityParameter->get()));

        const auto row = rows.removeFromTop(rowHeight);
        const float barWidth = level * width;

        // r maps the generator's 32-bit range onto 0.1 to 0.9; the factor is
        // 0.9 - 0.1 in single precision.
        const uint32_t u = ostrane::pcg32_next(&offsets);
        const float r = 0.1f + (static_cast<float>(u) * 0x1p-32f) * 0.79999995f;
        const float offset = (width - barWidth) * r * 0.5f;

        // Bars alternate between the left and the right end of the row's
        // middle part, each offset inwards by the same share of the free length.
        const bool fromLeft = i % 2 == 0;
        const float barLeft = fromLeft ? left + offset : left + width - offset - barWidth;
        const float barRight = fromLeft ? left + offset + barWidth : left + width - offset;

        g.fillRect(juce::Rectangle<int>::leftTopRightBottom(juce::roundToInt(barLeft), juce::roundToInt(row.getY()),
            juce::roundToInt(barRight), juce::roundToInt(row.getBottom())));
    }
}

void AudioPluginAudioProcessorEditor::resized() { }

void AudioPluginAudioProcessorEditor::timerCallback()
{
    // Everything below the pad: the level strip and the help strip, never the
    // pad or the knobs.
    repaint(0, xy.getBottom(), getWidth(), getHeight());
    delayKnob->refreshDisplay(processorRef.delayDisplayValue.load(std::memory_order_relaxed));
}

void AudioPluginAudioProcessorEditor::addControl(juce::RangedAudioParameter& parameter, const juce::String& helpText)
{
    // "Delay Time" reads "Time" under its knob.
    auto* knob = new osk::Knob(parameter.getName(64).replace("Delay ", ""));

    help.setHelpText(knob->slider, helpText);
    help.setHelpText(knob->valueLabel, "Click to edit value");
    help.setHelpText(*knob, "Double click to reset. Hold ctrl for fine changes with slow movements or scroll");

    // The stepper is styled before its attachment takes the parameter's range.
    if (&parameter == processorRef.seedParameter) {
        knob->slider.setSliderStyle(juce::Slider::IncDecButtons);
        knob->slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 1000, 20);
        knob->slider.setIncDecButtonsMode(juce::Slider::incDecButtonsDraggable_Vertical);
        knob->slider.setMouseDragSensitivity(1500);
    }

    if (&parameter == processorRef.delaySecondsParameter) {
        delayKnob = knob;
        setUpSyncButton(*knob);
    } else {
        sliderAttachments.add(new juce::SliderParameterAttachment(parameter, knob->slider, nullptr));
    }

    controls.add(knob);
}

void AudioPluginAudioProcessorEditor::setUpSyncButton(osk::Knob& knob)
{
    auto& syncButton = knob.bottomRightButton;
    help.setHelpText(syncButton, "Sync to host tempo");
    syncButton.setClickingTogglesState(true);
    syncButton.setButtonText("T");
    syncButton.setVisible(true);
    syncButton.setTriggeredOnMouseDown(true);

    // The button's attachment stores the new state before the framework calls
    // onClick, and a change of the parameter from elsewhere toggles the button
    // with a synchronous click: either way the handler sees the current state.
    syncButton.onClick = [this] { attachDelayKnob(); };
    syncButton.onClick();

    buttonAttachments.add(
        new juce::ButtonParameterAttachment(*processorRef.delayIsSyncedParameter, syncButton, nullptr));
}

void AudioPluginAudioProcessorEditor::attachDelayKnob()
{
    // The old attachment lets go of the slider before the new one sets the
    // slider's range, value text and value.
    delayAttachment.reset();

    juce::RangedAudioParameter& parameter = processorRef.delayIsSyncedParameter->get()
        ? static_cast<juce::RangedAudioParameter&>(*processorRef.delayNoteDurationParameter)
        : *processorRef.delaySecondsParameter;
    delayAttachment = std::make_unique<juce::SliderParameterAttachment>(parameter, delayKnob->slider, nullptr);
}

void AudioPluginAudioProcessorEditor::stepSeed(int padX)
{
    // One whole step without a gesture; the parameter's range keeps the seed
    // at its ends.
    auto& seed = *processorRef.seedParameter;
    const int current = seed.get();
    seed = padX >= xy.getWidth() / 2 ? current + 1 : current - 1;
}

void AudioPluginAudioProcessorEditor::layoutControls()
{
    xy.setBounds(margin, margin, padSide, padSide);

    // Rows of three cells, cut from a band right of the pad as high as the pad.
    auto band = juce::Rectangle<int>(xy.getRight() + gridGap, margin, knobsPerRow * cellSide, padSide);
    juce::Rectangle<int> row;
    for (int i = 0; i < controls.size(); ++i) {
        if (i % knobsPerRow == 0) {
            row = band.removeFromTop(cellSide);
            band.removeFromTop(gridGap);
        }
        controls[i]->setBounds(row.removeFromLeft(cellSide));
    }

    int right = 0;
    for (auto* child : getChildren())
        right = std::max(right, child->getRight());

    const int left = std::min(margin, right);
    levelArea = { left, xy.getBottom() + margin, right - left, levelHeight };
    help.setBounds(left, levelArea.getBottom() + margin, right - left, helpHeight);
    setSize(right + margin, help.getBottom() + margin);
}
