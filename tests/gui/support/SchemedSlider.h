#pragma once

#include "EditorColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace sorvel_test {

// A kit slider as the editor's knobs hold one: `side` by `side` under the
// editor's colour scheme, range 0 to 1, visible, its value text going to a
// label of its own.
template <typename SliderType, int side> class SchemedSlider : public ::testing::Test
{
protected:
    SchemedSlider()
    {
        slider.setLookAndFeel(&lookAndFeel);
        slider.setRange(0.0, 1.0);
        slider.setBounds(0, 0, side, side);
        slider.setVisible(true);
    }

    ~SchemedSlider() override { slider.setLookAndFeel(nullptr); }

    juce::LookAndFeel_V4 lookAndFeel { editorColours::scheme() };
    juce::Label label;
    SliderType slider { label };
};

} // namespace sorvel_test
