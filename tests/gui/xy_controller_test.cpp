/*
 * Drives the editor's XY pad through a desktop pointer and checks the pad's values, the
 * processor's x, y and seed parameters, the order of notifications those three parameters send
 * their listeners, and the pad's pixels. Each test gets a fresh processor and editor from the base
 * fixture, plus a pointer on the editor's window and a log of the three parameters. All drags and
 * click series go through the pointer.
 */
#include "support/DesktopPointer.h"
#include "support/EditorUnderTest.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sorvel_test::Rendering;

// Records what the parameters tell their listeners (the host among them):
// gesture begins and ends, and value changes, in order.
class ParameterLog : private juce::AudioProcessorParameter::Listener
{
public:
    // Names and parameters share positions in their two vectors. Registering here means every
    // notification from construction on is logged, so the parameters must outlive the log.
    ParameterLog(std::initializer_list<std::pair<const char*, juce::AudioProcessorParameter*>> watched)
    {
        for (const auto& [name, parameter] : watched) {
            names.push_back(name);
            parameters.push_back(parameter);
            parameter->addListener(this);
        }
    }

    ~ParameterLog() override
    {
        for (auto* parameter : parameters)
            parameter->removeListener(this);
    }

    std::vector<std::string> events;

private:
    // Maps a processor index back to a watched name by asking each parameter for its index; an
    // index that no watched parameter has is logged as "?".
    std::string nameOf(int index) const
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i]->getParameterIndex() == index)
                return names[i];
        return "?";
    }

    void parameterValueChanged(int index, float) override { events.push_back(nameOf(index) + " changes"); }

    void parameterGestureChanged(int index, bool starting) override
    {
        events.push_back(nameOf(index) + (starting ? " begins" : " ends"));
    }

    std::vector<std::string> names;
    std::vector<juce::AudioProcessorParameter*> parameters;
};

class Pad : public sorvel_test::EditorUnderTest
{
protected:
    // Presses at from, moves through each point with the button held, then releases; every point
    // is in the pad's coordinates.
    void drag(juce::Point<int> from, std::initializer_list<juce::Point<int>> through)
    {
        pointer.moveTo(*pad, from);
        pointer.press();
        for (const auto& point : through)
            pointer.moveTo(*pad, point);
        pointer.release();
    }

    // After a single move, the presses repeat at one spot, so they form one click series: a count
    // of 2 is a double-click.
    void clicks(juce::Point<int> at, int count)
    {
        pointer.moveTo(*pad, at);
        for (int i = 0; i < count; ++i) {
            pointer.press();
            pointer.release();
        }
    }

    // These are built after the base's processor and editor and destroyed before them, so the log
    // detaches its listeners while the parameters still exist.
    sorvel_test::DesktopPointer pointer { *editor };
    ParameterLog log { { "x", processor.xParameter }, { "y", processor.yParameter },
        { "seed", processor.seedParameter } };
};

using Events = std::vector<std::string>;

} // namespace

TEST_F(Pad, DragSetsXAndYInOneGestureEach)
{
    // The first move already passes the drag threshold. The expected values put (57, 171) at a
    // quarter on both axes, with x growing rightward and y growing upward.
    drag({ 114, 114 }, { { 100, 120 }, { 57, 171 } });

    EXPECT_FLOAT_EQ(pad->xValue, 0.25f);
    EXPECT_FLOAT_EQ(pad->yValue, 0.25f);
    EXPECT_FLOAT_EQ(processor.xParameter->get(), 0.25f);
    EXPECT_FLOAT_EQ(processor.yParameter->get(), 0.25f);
    EXPECT_FALSE(pad->dragging);

    const Events expected { "x begins", "y begins", "x changes", "y changes", "x changes", "y changes", "x ends",
        "y ends" };
    EXPECT_EQ(log.events, expected);
}

TEST_F(Pad, DragBeyondTheEdgesHoldsTheValuesAtTheEdges)
{
    struct Case {
        juce::Point<int> to;
        float x, y;
    };
    // The coordinate still inside the pad keeps its value, and the one past an edge is held at 0
    // or 1.
    const Case cases[] = {
        { { -40, 171 }, 0.0f, 0.25f },
        { { 57, -40 }, 0.25f, 1.0f },
        { { 300, 57 }, 1.0f, 0.75f },
        { { 171, 300 }, 0.75f, 0.0f },
        { { -500, 900 }, 0.0f, 0.0f },
        { { 900, -500 }, 1.0f, 1.0f },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.toString());
        drag({ 114, 114 }, { c.to });
        EXPECT_FLOAT_EQ(pad->xValue, c.x);
        EXPECT_FLOAT_EQ(pad->yValue, c.y);
        EXPECT_FLOAT_EQ(processor.xParameter->get(), c.x);
        EXPECT_FLOAT_EQ(processor.yParameter->get(), c.y);
    }
}

TEST_F(Pad, ClickOrMovementBelowTheDragThresholdChangesNothing)
{
    clicks({ 30, 30 }, 1);
    // A move of 2 px across and 1 down stays under the drag threshold, so no gesture starts.
    drag({ 60, 60 }, { { 62, 61 } });

    EXPECT_TRUE(log.events.empty());
    EXPECT_FLOAT_EQ(pad->xValue, 0.5f);
    EXPECT_FLOAT_EQ(pad->yValue, 0.5f);
}

TEST_F(Pad, DoubleClickStepsTheSeedDownOnTheLeftHalfAndUpOnTheRight)
{
    // Each case far enough from the one before to start a new click series.
    struct Case {
        juce::Point<int> at;
        int seed;
    };
    // The halves split between x 113 and 114. From 0 the seed goes to -1 at 113, up to 0 and then
    // 1 at 114, to 2 at 227 and back down to 1 at 0.
    const Case cases[] = {
        { { 113, 20 }, -1 },
        { { 114, 40 }, 0 },
        { { 114, 60 }, 1 },
        { { 227, 220 }, 2 },
        { { 0, 200 }, 1 },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.toString());
        clicks(c.at, 2);
        EXPECT_EQ(processor.seedParameter->get(), c.seed);
    }

    EXPECT_FLOAT_EQ(processor.xParameter->get(), 0.5f);
    const Events onlyValues(std::size(cases), "seed changes");
    EXPECT_EQ(log.events, onlyValues) << "no gesture for a step, and x and y untouched";
}

TEST_F(Pad, TripleClickStepsTheSeedOnce)
{
    clicks({ 200, 100 }, 3);
    // Three presses in one series step the seed from 0 only once.
    EXPECT_EQ(processor.seedParameter->get(), 1);
}

TEST_F(Pad, SeedStaysAtTheEndOfItsRange)
{
    *processor.seedParameter = 8388608;
    // x 200 asks for a step up from the top of the range and x 20 for a step down from the bottom;
    // neither moves the seed.
    clicks({ 200, 20 }, 2);
    EXPECT_EQ(processor.seedParameter->get(), 8388608);

    *processor.seedParameter = -8388608;
    clicks({ 20, 200 }, 2);
    EXPECT_EQ(processor.seedParameter->get(), -8388608);
}

TEST_F(Pad, DrawsTheDotCentredOnThePositionOverTheBackgroundInsideAFrame)
{
    const auto background = juce::Colour(0xff404040);
    const auto dot = juce::Colour(0xffdedede);
    struct Case {
        float x, y;
        std::vector<juce::Point<float>> inside, outside;
    };
    // Inside points lie 0.7 px within the dot's 7.5 px radius round (57, 171), and outside points
    // lie 0.7 px beyond it. The point (51, 165) sits in a corner of the ellipse's bounding box but
    // off the circle.
    const Case cases[] = {
        // The dot's ellipse is (49.5, 163.5, 15, 15).
        { 0.25f, 0.25f, { { 57, 171 }, { 50.2f, 171 }, { 63.8f, 171 }, { 57, 164.2f }, { 57, 177.8f } },
            { { 48.8f, 171 }, { 65.2f, 171 }, { 57, 162.8f }, { 57, 179.2f }, { 51, 165 } } },
        // At the bottom-left corner three quarters of the dot are cut off.
        { 0.0f, 0.0f, { { 3, 224 }, { 4, 223 } }, { { 8, 226 }, { 3, 220 }, { 10, 10 } } },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(juce::String(c.x) + ", " + juce::String(c.y));
        pad->xValue = c.x;
        pad->yValue = c.y;
        const Rendering rendering(*pad);
        for (const auto& point : c.inside)
            EXPECT_TRUE(sorvel_test::coloursNear(rendering.at(point), dot)) << point.toString();
        for (const auto& point : c.outside)
            EXPECT_TRUE(sorvel_test::coloursNear(rendering.at(point), background)) << point.toString();
    }
}
