#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace sorvel_test {

// Records the areas a component asks to repaint (an empty area for the whole
// component): the framework hands every repaint of a component with a cached
// image to that image first. Installing it repaints once.
struct RepaintRecorder : juce::CachedComponentImage {
    explicit RepaintRecorder(std::vector<juce::Rectangle<int>>& recorded) : areas(recorded) { }
    void paint(juce::Graphics&) override { }
    bool invalidateAll() override { return invalidate({}); }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.push_back(area);
        return false;
    }
    void releaseResources() override { }
    std::vector<juce::Rectangle<int>>& areas;
};

} // namespace sorvel_test
