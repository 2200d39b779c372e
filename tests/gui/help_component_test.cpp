#include "HelpComponent.h"
#include "support/DesktopPointer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A strip that counts how often the framework tells it about a pointer entry.
struct CountingHelp : osk::HelpComponent {
    void mouseEnter(const juce::MouseEvent& e) override
    {
        ++entries;
        osk::HelpComponent::mouseEnter(e);
    }
    int entries = 0;
};

struct Window : juce::Component {
    Window() { setSize(300, 120); }
};

// A window with a registered outer component (nesting a registered inner one
// and an unregistered plain one), an unregistered component beside it, and
// the strip along the bottom. The pointer starts outside the window.
class HelpStrip : public ::testing::Test
{
protected:
    HelpStrip()
    {
        window.addAndMakeVisible(*outer);
        outer->setBounds(10, 10, 100, 60);
        outer->addAndMakeVisible(inner);
        inner.setBounds(5, 5, 40, 40);
        outer->addAndMakeVisible(plain);
        plain.setBounds(55, 5, 40, 40);
        window.addAndMakeVisible(elsewhere);
        elsewhere.setBounds(150, 10, 100, 60);
        window.addAndMakeVisible(help);
        help.setBounds(0, 100, 300, 16);

        help.setHelpText(*outer, "Outer");
        help.setHelpText(inner, "Inner");
        help.setDefaultText("Default");
        pointer.moveAway();
    }

    const juce::Label& label() const { return *dynamic_cast<juce::Label*>(help.getChildComponent(0)); }

    ::testing::AssertionResult shows(const juce::String& text, int alpha255ths) const
    {
        if (label().getText() == text && label().getAlpha() == static_cast<float>(alpha255ths) / 255.0f)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure()
            << "shows \"" << label().getText() << "\" at alpha " << label().getAlpha() * 255.0f << "/255";
    }

    static constexpr int bright = 178; // 0.7 as the framework stores it
    static constexpr int dim = 89;     // 0.35 as the framework stores it

    Window window;
    std::unique_ptr<juce::Component> outer = std::make_unique<juce::Component>();
    juce::Component inner, plain, elsewhere;
    CountingHelp help;
    sorvel_test::DesktopPointer pointer { window };
};

} // namespace

TEST_F(HelpStrip, ShowsTheInnermostRegisteredTextBrightlyAndTheDefaultDimmed)
{
    EXPECT_TRUE(shows("Default", dim));

    struct Step {
        const char* what;
        juce::Component& target;
        const char* text;
        int alpha;
    };
    const Step steps[] = {
        { "unregistered inside registered", plain, "Outer", bright },
        { "registered inside registered", inner, "Inner", bright },
        { "registered outer itself", *outer, "Outer", bright },
        { "unregistered part of the window", elsewhere, "Default", dim },
        { "straight back into a nested one", inner, "Inner", bright },
        { "the window itself", window, "Default", dim },
    };

    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        pointer.moveTo(step.target, { 2, 2 });
        EXPECT_TRUE(shows(step.text, step.alpha));
    }

    pointer.moveTo(inner, { 2, 2 });
    pointer.moveAway();
    EXPECT_TRUE(shows("Default", dim)) << "left the window";
}

TEST_F(HelpStrip, RegisteringAgainReplacesTheTextAndListensOnce)
{
    help.setHelpText(elsewhere, "First");
    help.setHelpText(elsewhere, "Second");

    pointer.moveTo(elsewhere, { 2, 2 });

    EXPECT_TRUE(shows("Second", bright));
    EXPECT_EQ(help.entries, 1);
}

TEST_F(HelpStrip, DeletedComponentLeavesTheShownTextUntilThePointerMoves)
{
    pointer.moveTo(plain, { 2, 2 });
    ASSERT_TRUE(shows("Outer", bright));

    outer.reset();
    EXPECT_TRUE(shows("Outer", bright));

    // The inner component, still registered on its own, moves into the window.
    window.addAndMakeVisible(inner);
    pointer.moveTo(inner, { 2, 2 });
    EXPECT_TRUE(shows("Inner", bright));
    pointer.moveTo(window, { 2, 2 });
    EXPECT_TRUE(shows("Default", dim));
}

// A listener left behind would be called on a destroyed strip: this test
// fails by a crash or, in the checked builds, by a sanitizer report.
TEST_F(HelpStrip, StripDestroyedFirstLeavesNoListenerOnTheComponentsItKnew)
{
    juce::Component survivor;
    window.addAndMakeVisible(survivor);
    survivor.setBounds(260, 10, 30, 30);
    {
        osk::HelpComponent shortLived;
        shortLived.setHelpText(survivor, "Survivor");
    }

    // Neither pointer events nor the component's own deletion may reach the
    // destroyed strip.
    pointer.moveTo(survivor, { 2, 2 });
    pointer.moveAway();
    window.removeChildComponent(&survivor);
}

TEST_F(HelpStrip, LabelFillsTheStripWithAFontOfNineTenthsItsHeight)
{
    EXPECT_EQ(label().getBounds(), juce::Rectangle<int>(0, 0, 300, 16));
    EXPECT_FLOAT_EQ(label().getFont().getHeight(), 14.4f);

    help.setDefaultText({});
    EXPECT_TRUE(shows({}, dim));
}
