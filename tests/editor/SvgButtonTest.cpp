// SvgButton: size from the picture, the two ways of painting the picture,
// the centred text, and the hover and click callbacks under a real mouse.
#include "WidgetTestSupport.h"
#include "editor/widgets/SvgButton.h"

#include <gtest/gtest.h>

using namespace widget_test;

namespace
{
// Opaque red; the pixel tests find it with a small isNear tolerance, so the fill must stay fully
// opaque.
const juce::Colour pictureRed (0xFFE02020);

// Builds a 200 x 200 SVG holding one filled rectangle; the tests show the button takes its size
// from the rectangle, not from the SVG canvas.
std::unique_ptr<juce::Drawable> makeRectPicture (float x, float y, float w, float h, juce::Colour fill = pictureRed)
{
    const auto svg = juce::String::formatted (
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">"
        "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"#%s\"/></svg>",
        (double) x, (double) y, (double) w, (double) h, fill.toDisplayString (false).toRawUTF8());
    // createFromImageData returns null when the SVG cannot be parsed, which is why the tests
    // assert the picture before using it.
    return juce::Drawable::createFromImageData (svg.toRawUTF8(), svg.getNumBytesAsUTF8());
}

juce::Font testFont()
{
    return juce::Font (10.0f);
}

// Places the button at 0, 0; the tests only change the text, extra size, click action and text
// colour.
std::unique_ptr<SvgButton> makeButton (const juce::Drawable& picture, const juce::String& text = {},
                                       float extraSize = 0.0f, std::function<void()> onClick = {},
                                       juce::Colour textColour = juce::Colours::white)
{
    return std::make_unique<SvgButton> ("button", text, picture, testFont(), 14.0f, textColour, 0.0f, 0.0f,
                                        std::move (onClick), extraSize);
}

// Clicks are counted by the fixture's click action, and enters and exits by countCallbacks.
struct CallbackCounts
{
    int clicks = 0, enters = 0, exits = 0;
};

// The lambdas hold counts by reference, so counts must outlive every mouse event the button gets;
// the fixture keeps it as a member for that.
void countCallbacks (SvgButton& button, CallbackCounts& counts)
{
    button.setOnMouseEnter ([&counts] { ++counts.enters; });
    button.setOnMouseExit ([&counts] { ++counts.exits; });
}
} // namespace

// Worked numbers: x 12.9 and y 7.6 truncate to 12 and 7, and the 56.4 x 13.7 rectangle to 56 x 13;
// with extraSize 3 the 59.4 x 16.7 result truncates to 59 x 16.
TEST (SvgButton, BoundsComeFromThePictureAndExtraSizeWithTruncation)
{
    const auto picture = makeRectPicture (10.0f, 5.0f, 56.4f, 13.7f);
    ASSERT_NE (picture, nullptr);

    SvgButton plain ("b", "", *picture, testFont(), 14.0f, juce::Colours::white, 12.9f, 7.6f, {}, 0.0f);
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (12, 7, 56, 13));
    EXPECT_TRUE (plain.isEnabled());
    EXPECT_TRUE (plain.drawsThroughImage);

    SvgButton grown ("b", "", *picture, testFont(), 14.0f, juce::Colours::white, 0.0f, 0.0f, {}, 3.0f);
    EXPECT_EQ (grown.getBounds(), juce::Rectangle<int> (0, 0, 59, 16));

    // The button keeps its own copy: changing the caller's picture changes nothing.
    picture->setTransform (juce::AffineTransform::scale (4.0f));
    // setButtonPosition recomputes the bounds after the caller's copy was scaled by 4, yet the
    // size stays 59 x 16.
    grown.setButtonPosition (3.0f, 4.0f);
    EXPECT_EQ (grown.getBounds(), juce::Rectangle<int> (3, 4, 59, 16));
}

TEST (SvgButton, SetButtonPositionFollowsAChangeOfThePictureBounds)
{
    const auto picture = makeRectPicture (0.0f, 0.0f, 40.0f, 20.0f);
    auto button = makeButton (*picture, {}, 2.0f);
    ASSERT_EQ (button->getBounds(), juce::Rectangle<int> (0, 0, 42, 22));

    // The button's drawable is a composite holding the parsed picture; replacing its children
    // changes the bounds that setButtonPosition reads.
    auto* composite = dynamic_cast<juce::DrawableComposite*> (button->getDrawable());
    ASSERT_NE (composite, nullptr);
    composite->deleteAllChildren();
    composite->addAndMakeVisible (makeRectPicture (0.0f, 0.0f, 100.0f, 30.0f).release()); // the composite owns it

    button->setButtonPosition (5.5f, 6.5f);
    // 100 + 2 and 30 + 2 give 102 x 32, and the position 5.5, 6.5 truncates to 5, 6.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (5, 6, 102, 32));
}

TEST (SvgButton, ThroughImageFillsTheButtonOrGrowsFromTheTopLeftCorner)
{
    // The picture sits away from the origin: it is moved to the image's corner.
    const auto picture = makeRectPicture (10.0f, 5.0f, 56.0f, 13.0f);

    auto exact = makeButton (*picture);
    const auto exactImage = snapshot (*exact);
    savePng (exactImage, "svgbutton_through_image");
    // With no extra size the image is 56 x 13, so all 728 pixels are the picture's red.
    EXPECT_EQ (countPixels (exactImage, exactImage.getBounds(), isNear (pictureRed, 8)), 56 * 13);

    // 56 x 13 with extraSize 3 gives 59 x 16; the picture scales to the
    // limiting width (59 wide, about 13.7 high) anchored at the top-left.
    auto grown = makeButton (*picture, {}, 3.0f);
    ASSERT_EQ (grown->getWidth(), 59);
    ASSERT_EQ (grown->getHeight(), 16);
    const auto grownImage = snapshot (*grown);
    savePng (grownImage, "svgbutton_through_image_extra_size");

    // 13 * 59 / 56 is about 13.7, so rows 0 to 13 are more than half covered, which gives a height
    // of 14 and leaves row 15 empty.
    const auto painted = boundsOfPixels (grownImage, grownImage.getBounds(),
                                         [] (juce::Colour c) { return c.getAlpha() > 128; });
    EXPECT_EQ (painted, juce::Rectangle<int> (0, 0, 59, 14));
    EXPECT_EQ (grownImage.getPixelAt (30, 15).getAlpha(), 0);
}

TEST (SvgButton, DirectDrawingKeepsThePictureAtItsNaturalSize)
{
    const auto picture = makeRectPicture (0.0f, 0.0f, 56.0f, 13.0f);
    auto button = makeButton (*picture, {}, 3.0f);
    // With direct drawing the bounds are still 59 x 16, but only the picture's own 56 x 13 is
    // painted.
    button->drawsThroughImage = false;

    const auto image = snapshot (*button);
    const auto painted = boundsOfPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 128; });
    EXPECT_EQ (painted, juce::Rectangle<int> (0, 0, 56, 13));
}

TEST (SvgButton, TextIsCentredOpaqueAndAppearsAfterSetText)
{
    const auto picture = makeRectPicture (0.0f, 0.0f, 211.0f, 26.0f, juce::Colours::black);
    const juce::Colour halfTransparentWhite (0x40FFFFFF);
    auto button = makeButton (*picture, {}, 0.0f, {}, halfTransparentWhite);
    button->drawsThroughImage = false;

    const auto lightInk = [] (juce::Colour c) { return c.getBrightness() > 0.5f; };
    // While the text is empty, no light pixel appears on the black picture.
    EXPECT_EQ (countPixels (snapshot (*button), button->getLocalBounds(), lightInk), 0);

    button->setText ("Save");
    const auto image = snapshot (*button);
    savePng (image, "svgbutton_text");

    const auto ink = boundsOfPixels (image, image.getBounds(), lightInk);
    ASSERT_FALSE (ink.isEmpty());
    // Integer division puts the expected centre at 105, 13, and a 2 pixel slack allows for glyph
    // shapes.
    EXPECT_NEAR (ink.getCentreX(), 211 / 2, 2);
    EXPECT_NEAR (ink.getCentreY(), 26 / 2, 2);

    // The colour's alpha is ignored: the strokes are pure white, not a blend
    // of a quarter white over black.
    EXPECT_GT (countPixels (image, ink, isNear (juce::Colours::white, 2)), 0);
}

TEST (SvgButton, OverlongTextEndsInAnEllipsis)
{
    const auto picture = makeRectPicture (0.0f, 0.0f, 60.0f, 26.0f, juce::Colours::black);
    auto button = makeButton (*picture, "MMMMMMMMMMMMMMMMMMMM");
    const auto image = snapshot (*button);
    savePng (image, "svgbutton_ellipsis");

    const auto lightInk = [] (juce::Colour c) { return c.getBrightness() > 0.5f; };
    const auto ink = boundsOfPixels (image, image.getBounds(), lightInk);
    ASSERT_FALSE (ink.isEmpty());
    // The ink stays inside the 60 pixel wide picture, so the twenty letters were shortened rather
    // than overflowing.
    EXPECT_GE (ink.getX(), 0);
    EXPECT_LE (ink.getRight(), 60);

    // The last few columns hold only the dots, in the lower part of the line;
    // a text cut off mid-letter would show full-height strokes there.
    const juce::Rectangle<int> tail (ink.getRight() - 4, ink.getY(), 4, ink.getHeight() / 2);
    EXPECT_EQ (countPixels (image, tail, lightInk), 0);
}

// Uses a real window and mouse: the button sits at 50, 40 with a size of 80 x 30, and the mouse
// starts at 5, 5, outside it, so the first move onto the button counts as an entry.
class SvgButtonMouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        picture = makeRectPicture (0.0f, 0.0f, 80.0f, 30.0f);
        // The click action goes through onClickAction, so each test can add its own step through
        // extraClickAction after the click is counted.
        button = makeButton (*picture, "Go", 0.0f, [this] { onClickAction(); });
        button->setTopLeftPosition (50, 40);
        window.addAndMakeVisible (*button);
        mouse.moveTo (window, { 5, 5 });
        pumpMessages();
    }

    void TearDown() override
    {
        // Moving away and pumping lets the window deliver the exit before the fixture's members
        // are destroyed.
        mouse.moveAway();
        pumpMessages();
    }

    // The mouse is built from the window, so window must be declared first; members are destroyed
    // in reverse order, so button goes before window.
    TestWindow window { 200, 120 };
    PeerMouse mouse { window };
    std::unique_ptr<juce::Drawable> picture;
    std::unique_ptr<SvgButton> button;
    CallbackCounts counts;
    std::function<void()> extraClickAction;

    void onClickAction()
    {
        ++counts.clicks;

        if (extraClickAction)
            extraClickAction();
    }
};

TEST_F (SvgButtonMouse, EnterExitSetTheCursorAndCallTheHoverCallbacks)
{
    countCallbacks (*button, counts);

    // One move from 5, 5 onto the centre gives exactly one entry.
    mouse.moveToCentreOf (*button);
    EXPECT_EQ (counts.enters, 1);
    EXPECT_EQ (counts.exits, 0);
    EXPECT_TRUE (button->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_TRUE (button->isOver());

    mouse.moveTo (window, { 5, 5 });
    EXPECT_EQ (counts.enters, 1);
    EXPECT_EQ (counts.exits, 1);
    EXPECT_TRUE (button->getMouseCursor() == juce::MouseCursor::NormalCursor);
    EXPECT_FALSE (button->isOver());
}

TEST_F (SvgButtonMouse, AClickRunsTheActionThenTheHoverCallbackAgain)
{
    countCallbacks (*button, counts);
    // -1 marks that the click action never ran.
    int entersSeenByClick = -1;
    extraClickAction = [&] { entersSeenByClick = counts.enters; };

    mouse.clickCentreOf (*button);
    EXPECT_EQ (counts.clicks, 1);
    EXPECT_EQ (entersSeenByClick, 1); // the click action ran before the repeat
    // After the click, the button calls the enter callback again for the mouse still over it,
    // which gives 2 entries and no exit.
    EXPECT_EQ (counts.enters, 2);
    EXPECT_EQ (counts.exits, 0);
}

TEST_F (SvgButtonMouse, NoRepeatedHoverWhenTheClickMovedTheButtonAway)
{
    countCallbacks (*button, counts);
    // Hiding the button inside the click action means the mouse is no longer over it, so no second
    // entry follows.
    extraClickAction = [this] { button->setVisible (false); };

    mouse.clickCentreOf (*button);
    EXPECT_EQ (counts.clicks, 1);
    EXPECT_EQ (counts.enters, 1);
}

TEST_F (SvgButtonMouse, AClickActionMayDeleteTheButton)
{
    countCallbacks (*button, counts);
    // The click action deletes the button while the button's own mouse handling is still running;
    // the test expects no further entry afterwards.
    extraClickAction = [this] { button.reset(); };

    mouse.clickCentreOf (*button);
    EXPECT_EQ (counts.clicks, 1);
    EXPECT_EQ (button, nullptr);
    EXPECT_EQ (counts.enters, 1); // only the entry before the click
}

TEST_F (SvgButtonMouse, WithoutCallbacksOnlyTheCursorChanges)
{
    // quiet has no click action or hover callbacks, so counts.clicks stays 0; the fixture's button
    // is hidden below, so it cannot receive the click.
    auto quiet = makeButton (*picture, {}, 0.0f, {});
    quiet->setTopLeftPosition (50, 40);
    // Both buttons share the same place, so the fixture's button is hidden to let quiet receive
    // the mouse.
    button->setVisible (false);
    window.addAndMakeVisible (*quiet);

    mouse.moveToCentreOf (*quiet);
    EXPECT_TRUE (quiet->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    mouse.clickCentreOf (*quiet);
    mouse.moveTo (window, { 5, 5 });
    EXPECT_TRUE (quiet->getMouseCursor() == juce::MouseCursor::NormalCursor);
    EXPECT_EQ (counts.clicks, 0);
}
