#pragma once

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sorvel_test {

// A processor with its editor, and the editor's parts found the way a user
// sees them: the pad, the nine knobs in grid order and the help strip.
class EditorUnderTest : public ::testing::Test
{
protected:
    // A fatal failure here skips the test body.
    void SetUp() override { findParts(); }

    void findParts()
    {
        pad = nullptr;
        knobs.clear();
        help = nullptr;
        for (auto* child : editor->getChildren()) {
            if (auto* asPad = dynamic_cast<XYController*>(child))
                pad = asPad;
            else if (auto* knob = dynamic_cast<osk::Knob*>(child))
                knobs.push_back(knob);
            else if (auto* strip = dynamic_cast<osk::HelpComponent*>(child))
                help = strip;
        }
        ASSERT_NE(pad, nullptr);
        ASSERT_EQ(knobs.size(), 9u);
        ASSERT_NE(help, nullptr);
    }

    osk::Knob& knob(const juce::String& name) const
    {
        for (auto* k : knobs)
            if (k->getName() == name)
                return *k;
        ADD_FAILURE() << "no knob " << name;
        return *knobs.front();
    }

    // The strip's text, as its one label shows it.
    juce::String helpText() const { return dynamic_cast<juce::Label&>(*help->getChildComponent(0)).getText(); }

    AudioPluginAudioProcessor processor;
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor
        = std::make_unique<AudioPluginAudioProcessorEditor>(processor);
    XYController* pad = nullptr;
    std::vector<osk::Knob*> knobs;
    osk::HelpComponent* help = nullptr;
};

} // namespace sorvel_test
