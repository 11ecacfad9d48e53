// The information bar: its layout, the help line with its default, the
// version button's jokes, and the logo's two clicks (settings menu, or the
// diagnostic text on the clipboard with Shift held).
#include "MenuTestSupport.h"
#include "OpenEditorTest.h"
#include "WidgetTestSupport.h"

#include "editor/widgets/SvgButton.h"
#include "processor/ServiceTexts.h"

namespace
{
using namespace windowtest;

// The bar's background colour. It is checked with zero tolerance, and only on pixels away from the
// text and the buttons.
const juce::Colour barColour (0xFF1F1F1F);
// The help line that hovering the logo sets. The logo tests expect it back after each click, Shift
// or not.
const juce::String logoHelp ("View plugin settings.");

class InfobarTest : public OpenEditorTest
{
protected:
    Infobar& bar() const { return infobar(); }

    // Runs the message loop for up to 2000 ms until the bar displays exactly this line. The
    // displayed line follows the editor's text asynchronously, so a check made right after
    // setInfoText could still see the old line.
    bool showsLine (const juce::String& line) const
    {
        return pumpUntil ([&] { return bar().getDisplayedLine() == line; }, 2000);
    }

};

// Where the light text of the help line lies in a picture of the bar,
// between the version at the left and the logo at the right.
juce::Rectangle<int> inkOfLine (const juce::Image& image)
{
    // Scans x from 60 to 660 over the bar's full 28-pixel height. That is right of the version
    // button, which ends at 50, and left of the logo, which starts at 666. The brightness
    // threshold of 550 keeps only light pixels.
    return widget_test::boundsOfPixels (image, { 60, 0, 600, 28 }, [] (juce::Colour c) { return brightness (c) > 550; });
}

TEST_F (InfobarTest, SitsAtTheBottomWithVersionLeftAndLogoRight)
{
    auto& infobar = bar();
    // Bounds are in the unscaled layout, where the bar spans the full 742-pixel width and is 28
    // pixels tall.
    EXPECT_EQ (infobar.getBounds(), juce::Rectangle<int> (0, 417, 742, 28));
    EXPECT_TRUE (infobar.isVisible());

    EXPECT_EQ (infobar.logoButton->getName(), "MurraText");
    EXPECT_EQ (infobar.logoButton->getBounds(), juce::Rectangle<int> (666, 7, 59, 16));
    EXPECT_EQ (infobar.versionButton->getName(), "VersionText");
    EXPECT_EQ (infobar.versionButton->getBounds(), juce::Rectangle<int> (17, 5, 33, 23));
    EXPECT_EQ (infobar.versionText->getText(), "v" + versionText.decode());
    // The logo is child 0, so any child added later is drawn above it.
    EXPECT_EQ (infobar.getChildComponent (0), infobar.logoButton.get());

    // Hidden with the main screen while the splash shows.
    h->processor.isStartingUp = true;
    EXPECT_TRUE (pumpUntil ([&] { return ! infobar.isVisible(); }));
}

TEST_F (InfobarTest, HelpLineFollowsTheEditorsTextWithADefault)
{
    auto& infobar = bar();
    const auto defaultLine = defaultInfoLine.decode();
    // An empty default would make every showsLine check against it meaningless, so the test stops
    // here if there is none.
    ASSERT_TRUE (defaultLine.isNotEmpty());
    EXPECT_TRUE (showsLine (defaultLine));

    auto picture = snapshot (infobar);
    savePng (picture, "infobar-default");
    // Row 2 lies above the text at x 300, so it must be the bare bar colour.
    EXPECT_TRUE (colourNear (picture.getPixelAt (300, 2), barColour, 0));
    const auto defaultInk = inkOfLine (picture);
    EXPECT_FALSE (defaultInk.isEmpty());
    // 371 is half of the bar's 742-pixel width, so the default line is centred horizontally.
    EXPECT_NEAR (defaultInk.getCentreX(), 371, 3) << "centred in the bar";
    EXPECT_NEAR (defaultInk.getCentreY(), 14, 3);

    h->editor->setInfoText ("Drag the end point to set the ramp's length.");
    EXPECT_TRUE (showsLine ("Drag the end point to set the ramp's length."));
    EXPECT_EQ (infobar.shownText, "Drag the end point to set the ramp's length.");
    picture = snapshot (infobar);
    savePng (picture, "infobar-hover-text");
    // Comparing ink bounds rather than pixels is enough to show the text changed, and it stays
    // loose about the font.
    EXPECT_NE (inkOfLine (picture), defaultInk);

    h->editor->clearInfoText();
    EXPECT_TRUE (showsLine (defaultLine));

    // Too long for the 550-pixel box: cut with an ellipsis inside it.
    h->editor->setInfoText (juce::String::repeatedString ("far too long a help line ", 12));
    // Waits on shownText, the text the bar has taken up, because the line it displays is expected
    // to be cut short.
    ASSERT_TRUE (pumpUntil ([&] { return infobar.shownText == h->editor->infoText; }));
    picture = snapshot (infobar);
    savePng (picture, "infobar-long-text");
    const auto longInk = inkOfLine (picture);
    // The box starts at x 96 and is 550 wide. Ink wider than 450 shows that the cut text still
    // fills most of the box rather than being dropped.
    EXPECT_GE (longInk.getX(), 96);
    EXPECT_LE (longInk.getRight(), 96 + 550);
    EXPECT_GT (longInk.getWidth(), 450);
}

TEST_F (InfobarTest, BarPaintsOnlyWhenTheTextChanged)
{
    // The window is shown so that real repaints reach the components and can be counted.
    showWindow();
    PaintCounter counter;
    // The PaintCounter child covers the whole bar, so it is repainted whenever the bar is, and its
    // count stands for the bar's paints.
    bar().addAndMakeVisible (counter);
    counter.setBounds (bar().getLocalBounds());
    ASSERT_TRUE (pumpUntil ([&] { return counter.paints > 0; }));

    // After 200 ms of settling, the counter is zeroed. Another 300 ms with no new text must bring
    // no paint, so the bar does not repaint on a timer.
    pump (200);
    counter.paints = 0;
    pump (300);
    EXPECT_EQ (counter.paints, 0);

    h->editor->setInfoText ("something");
    EXPECT_TRUE (pumpUntil ([&] { return counter.paints > 0; }));
    // Removed before the counter goes out of scope, so the bar is never left holding a destroyed
    // child.
    bar().removeChildComponent (&counter);
}

TEST_F (InfobarTest, VersionHoverTellsTheJokesInOrderAndWraps)
{
    auto& infobar = bar();
    auto& version = *infobar.versionButton;

    // The first and last of the twelve jokes (indices 0 and 11) are pinned, so the order the loop
    // checks is the expected one.
    ASSERT_EQ (infobar.jokes[0], "Why was the audio engineer a good detective? He could always track the signal.");
    ASSERT_EQ (infobar.jokes[11], "meow meow meow meow, meow meow meow meow, meow meow meow meow meow meow meow meow");

    // Thirteen hovers: the twelve jokes in order, then the first again;
    // leaving brings the default line back.
    for (int hover = 0; hover < 13; ++hover)
    {
        SCOPED_TRACE (hover);
        version.mouseEnter (widget_test::makeMouseEvent (version));
        // Entering sets the editor's text at once, while painting it follows on the message loop.
        // For example, hover 12 gives index 12 % 12 = 0, the first joke again.
        EXPECT_EQ (h->editor->infoText, infobar.jokes[(size_t) (hover % 12)]);
        EXPECT_TRUE (showsLine (infobar.jokes[(size_t) (hover % 12)]));

        if (hover == 4)
            savePng (snapshot (infobar), "infobar-joke");

        version.mouseExit (widget_test::makeMouseEvent (version));
        EXPECT_EQ (h->editor->infoText, "");
        EXPECT_TRUE (showsLine (defaultInfoLine.decode()));
    }

    // Thirteen hovers advance the index thirteen times: 13 % 12 = 1.
    EXPECT_EQ (infobar.jokeIndex, 1);
}

// Under the display's pointer: a click on the version while hovering tells
// exactly one joke more, and does nothing else.
TEST_F (InfobarTest, ClickingTheVersionOnlyTellsTheNextJoke)
{
    showWindow();
    // PeerMouse sends events through the window's peer, so hover state and clicks arrive as real
    // mouse input does.
    widget_test::PeerMouse mouse (*h->editor);
    auto& infobar = bar();
    auto& version = *infobar.versionButton;

    mouse.moveToCentreOf (version);
    pump (200);
    // The click must land while the pointer is already over the version button, where entering has
    // already told one joke.
    ASSERT_TRUE (version.isMouseOver (true));

    // Recorded before the click, so the checks after it can show the click changed nothing but the
    // joke: no state change and no clipboard write.
    const int next = infobar.jokeIndex;
    const int counter = h->processor.stateCounter.load();
    const auto clipboardBefore = juce::SystemClipboard::getTextFromClipboard();

    mouse.clickCentreOf (version);
    EXPECT_EQ (h->editor->infoText, infobar.jokes[(size_t) next]);
    // The index wraps, so a next of 11 becomes 0.
    EXPECT_EQ (infobar.jokeIndex, (next + 1) % Infobar::numJokes);

    pump (50);
    EXPECT_EQ (menutest::findOpenMenuWindow(), nullptr);
    EXPECT_EQ (h->processor.stateCounter.load(), counter);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), clipboardBefore);
}

TEST_F (InfobarTest, ShiftClickOnTheLogoCopiesTheDiagnosticText)
{
    showWindow();
    widget_test::PeerMouse mouse (*h->editor);
    auto& logo = *bar().logoButton;

    mouse.moveToCentreOf (logo);
    pump (100);
    // Hovering alone puts the logo's help on the line.
    EXPECT_EQ (h->editor->infoText, logoHelp);

    // A known clipboard text, so the copy can be seen to replace it.
    juce::SystemClipboard::copyTextToClipboard ("left here before");
    ASSERT_EQ (juce::SystemClipboard::getTextFromClipboard(), "left here before");
    // Cleared, so the check after the click shows that the click itself brings the help line back.
    h->editor->clearInfoText();

    // Shift is set on the global modifier keys only around the click, then reset, so later code in
    // this and other tests does not see Shift held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    mouse.clickCentreOf (logo);
    juce::ModifierKeys::currentModifiers = {};

    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_EQ (copied, h->processor.buildDebugInfo());
    // Besides equalling the processor's text, the copy must start with this fixed heading, so two
    // empty strings could not pass.
    EXPECT_TRUE (copied.startsWith ("Debug Info: \n\n-- Processor --\nApplication: Murra Stallout"));
    EXPECT_EQ (h->editor->infoText, logoHelp) << "the help line comes back after the click";

    pump (100);
    EXPECT_EQ (menutest::findOpenMenuWindow(), nullptr) << "no menu with Shift held";
}

TEST_F (InfobarTest, PlainClickOnTheLogoOpensTheMenuAndLeavesTheClipboard)
{
    showWindow();
    widget_test::PeerMouse mouse (*h->editor);
    auto& logo = *bar().logoButton;

    // Set before the click, so the check afterwards shows a plain click writes nothing to the
    // clipboard.
    juce::SystemClipboard::copyTextToClipboard ("left here before");
    mouse.moveToCentreOf (logo);
    pump (100);
    h->editor->clearInfoText();
    mouse.clickCentreOf (logo);

    // The menu opens asynchronously, hence the wait.
    EXPECT_TRUE (pumpUntil ([] { return menutest::findOpenMenuWindow() != nullptr; }));
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "left here before");
    EXPECT_EQ (h->editor->infoText, logoHelp);
}

TEST_F (InfobarTest, KeysAreTakenOnlyWithShift)
{
    auto& infobar = bar();
    // Shifted keys are consumed (true), while unshifted and Ctrl keys are passed on (false).
    EXPECT_TRUE (infobar.keyPressed (juce::KeyPress ('c', juce::ModifierKeys::shiftModifier, 'C'), &infobar));
    EXPECT_TRUE (infobar.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' '), &infobar));
    EXPECT_FALSE (infobar.keyPressed (juce::KeyPress ('c', 0, 'c'), &infobar));
    EXPECT_FALSE (infobar.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0), &infobar));
}

// The bar in the whole window at both sizes, as the user sees it.
TEST_F (InfobarTest, WindowPictureAtBothScales)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        // The scale is set directly, then the editor is resized to 742 x 446 scaled. At 1.5 that
        // is about 1113 x 669.
        h->editor->scalingManager.scale = scale;
        h->editor->setSize (ScalingManager::scaledLength (742, scale), ScalingManager::scaledLength (446, scale));
        // Waits until the interface carries the scale transform, so the snapshot shows the bar at
        // that scale.
        ASSERT_TRUE (pumpUntil ([&] { return h->interface().getTransform() == juce::AffineTransform::scale (scale); }));
        h->editor->setInfoText ("Time taken to stallout will be 5000.0 ms (5.00 seconds).");
        ASSERT_TRUE (showsLine (h->editor->infoText));

        const auto picture = snapshot (*h->editor);
        savePng (picture, "window-with-infobar-" + juce::String (scale, 1));

        // The bar's top in picture pixels: 417 at scale 1, and (int) 625.5 = 625 at 1.5.
        const auto barTop = (int) (417 * scale);
        EXPECT_TRUE (colourNear (picture.getPixelAt (5, barTop + 2), barColour, 0));
        // The bottom-right corner is the bar colour too, so the bar reaches the window's edge.
        EXPECT_TRUE (colourNear (picture.getPixelAt (picture.getWidth() - 5, picture.getHeight() - 2), barColour, 0));

        // The white logo in the right-hand corner and the grey version at
        // the left.
        const auto logoArea = (juce::Rectangle<float> (666, 417 + 7, 59, 16) * scale).toNearestInt();
        EXPECT_GT (widget_test::countPixels (picture, logoArea, [] (juce::Colour c) { return brightness (c) > 600; }), 20);
        const auto versionArea = (juce::Rectangle<float> (17, 417 + 5, 33, 23) * scale).toNearestInt();
        // The version's text is grey, so a lower brightness threshold than the logo's white is
        // used.
        EXPECT_GT (widget_test::countPixels (picture, versionArea, [] (juce::Colour c) { return brightness (c) > 200; }), 10);
    }
}
} // namespace
