// What a user sees: the main screen rendered at both window sizes (black
// ground, background picture with its time grid, the emblem in the middle),
// the background section on its own, and a window that stays still while
// nothing changes.
#include "WindowTestSupport.h"

#include <algorithm>

#include "editor/screen/BackgroundSection.h"

namespace
{
using namespace windowtest;

const juce::Colour ground (0xFF000000);
const juce::Colour backgroundColour (0xFF161C23);

using WindowRenderTest = FreshUserFilesTest;

// Reads a picture rendered at `scale` in base coordinates.
struct ScaledPicture
{
    juce::Colour at (float x, float y) const { return image.getPixelAt ((int) (x * scale), (int) (y * scale)); }

    juce::Image image;
    float scale;
};

// The box, in base coordinates, holding every pixel of `area` (base
// coordinates) that is clearly darker than the background colour.
juce::Rectangle<float> darkerThanBackground (const ScaledPicture& picture, juce::Rectangle<int> area)
{
    const auto physical = (area.toFloat() * picture.scale).getSmallestIntegerContainer();
    const int limit = brightness (backgroundColour) - 4;
    juce::Rectangle<int> box;

    for (int y = physical.getY(); y < physical.getBottom(); ++y)
        for (int x = physical.getX(); x < physical.getRight(); ++x)
            if (brightness (picture.image.getPixelAt (x, y)) < limit)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

    return box.toFloat() / picture.scale;
}

// The x positions (base coordinates) where a row turns clearly brighter than
// the background colour.
std::vector<float> brightRunsOnRow (const ScaledPicture& picture, float y)
{
    std::vector<float> starts;
    const int row = (int) (y * picture.scale);
    const int limit = brightness (backgroundColour) + 30;
    bool inRun = false;

    for (int x = 0; x < picture.image.getWidth(); ++x)
    {
        const bool bright = brightness (picture.image.getPixelAt (x, row)) > limit;

        if (bright && ! inRun)
            starts.push_back ((float) x / picture.scale);

        inRun = bright;
    }

    return starts;
}

// The emblem's picture is drawn into `frame`: whatever it inks lies inside
// the frame and spans most of it both ways.
void expectEmblemIn (const ScaledPicture& picture, juce::Rectangle<int> searchArea, juce::Rectangle<float> frame)
{
    const auto ink = darkerThanBackground (picture, searchArea);
    const float slack = 1.0f;
    EXPECT_TRUE (frame.expanded (slack).contains (ink)) << "ink " << ink.toString() << " outside " << frame.toString();
    EXPECT_GE (ink.getWidth(), 0.8f * frame.getWidth()) << ink.toString();
    EXPECT_GE (ink.getHeight(), 0.8f * frame.getHeight()) << ink.toString();
}

void expectMainScreen (const ScaledPicture& picture)
{
    // Black above the picture: the top bar has no ground of its own (these
    // points lie clear of its logo, preset name and buttons).
    for (const auto& p : { juce::Point<float> (10, 10), juce::Point<float> (200, 25), juce::Point<float> (40, 29) })
        EXPECT_TRUE (colourNear (picture.at (p.x, p.y), ground, 0)) << p.toString();

    // The picture hangs from the bottom of the screen, its top at y 30.
    for (const auto& p : { juce::Point<float> (40, 31), juce::Point<float> (40, 350), juce::Point<float> (700, 200) })
        EXPECT_TRUE (colourNear (picture.at (p.x, p.y), backgroundColour, 2)) << p.toString();

    // Nine grid lines, every 74 units from x 75, each 2 wide around its x.
    // The curve and the end handle's line cross the row as well (near x 584
    // and 523), between the grid lines.
    const auto runs = brightRunsOnRow (picture, 350.0f);
    EXPECT_LE (runs.size(), 9u + 2u);

    for (int k = 0; k < 9; ++k)
    {
        const float x = 74.0f + 74.0f * (float) k;
        EXPECT_TRUE (std::any_of (runs.begin(), runs.end(), [x] (float start) { return std::abs (start - x) <= 1.0f; }))
            << "no grid line at " << x;
    }

    // The emblem: centred, at (302, 117) in the 742 x 417 screen, 137 x 183.
    // Its ink stays inside that frame and fills most of it. (The search
    // stops short of the second control handle's dark ring near x 485.)
    expectEmblemIn (picture, { 250, 60, 230, 300 }, { 302.0f, 117.0f, 137.0f, 183.0f });
}

TEST_F (WindowRenderTest, MainScreenAtBothSizes)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        storeScaleText (juce::String (scale));

        EditorHarness h;
        ASSERT_TRUE (h.skipStartUp());

        const auto image = snapshot (*h.editor);
        savePng (image, "main-screen-" + juce::String (scale, 1));

        ASSERT_EQ (image.getWidth(), ScalingManager::scaledLength (742, scale));
        ASSERT_EQ (image.getHeight(), ScalingManager::scaledLength (446, scale));
        expectMainScreen ({ image, scale });
    }
}

TEST_F (WindowRenderTest, SplashCoversTheWholeWindow)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        storeScaleText (juce::String (scale));

        EditorHarness h;
        // The scale reaches the content at the first tick; the start-up lasts
        // a second.
        ASSERT_TRUE (pumpUntil ([&] { return h.interface().cachedScale == scale; }));
        ASSERT_TRUE (h.processor.isStartingUp.load());

        const auto image = snapshot (*h.editor);
        savePng (image, "splash-window-" + juce::String (scale, 1));

        for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (image.getWidth() - 1, image.getHeight() - 1),
                               juce::Point<int> (image.getWidth() / 2, image.getHeight() - 2) })
        {
            const auto c = image.getPixelAt (p.x, p.y);
            EXPECT_EQ (c.getAlpha(), 255) << p.toString();
            EXPECT_GE (brightness (c), 3 * 0xE8) << p.toString();
        }
    }
}

TEST_F (WindowRenderTest, TallerBackgroundKeepsThePictureAtTheBottom)
{
    EditorHarness h;
    BackgroundSection section (*h.editor);
    section.setBounds (0, 0, 742, 500);

    const ScaledPicture picture { snapshot (section), 1.0f };
    savePng (picture.image, "background-742x500");

    EXPECT_TRUE (colourNear (picture.at (40, 112), ground, 0));
    EXPECT_TRUE (colourNear (picture.at (40, 114), backgroundColour, 2));
    EXPECT_TRUE (colourNear (picture.at (40, 499), backgroundColour, 2));

    // Centred in the taller area: y = (500 - 183) / 2, rounded down.
    expectEmblemIn (picture, { 250, 120, 250, 300 }, { 302.0f, 158.0f, 137.0f, 183.0f });
}

// With the window open and nothing changing, the 16 ms polls of the
// interface, the screen and the background draw nothing at all. A change of
// the state counter, by contrast, repaints.
TEST_F (WindowRenderTest, StillWindowIsNeverRepainted)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        storeScaleText (juce::String (scale));

        EditorHarness h;
        ASSERT_TRUE (h.skipStartUp());
        ScopedOnDesktop window (*h.editor);
        ASSERT_NE (window.peer(), nullptr);

        PaintCounter counter;
        h.editor->addAndMakeVisible (counter);
        counter.setBounds (h.editor->getLocalBounds());
        ASSERT_TRUE (pumpUntil ([&] { return counter.paints > 0; })) << "the window draws at all";

        pump (200);
        counter.paints = 0;
        pump (1000);
        EXPECT_EQ (counter.paints, 0);

        h.processor.stateCounter = h.processor.stateCounter.load() + 1;
        EXPECT_TRUE (pumpUntil ([&] { return counter.paints > 0; }));

        h.editor->removeChildComponent (&counter);
    }
}
} // namespace
