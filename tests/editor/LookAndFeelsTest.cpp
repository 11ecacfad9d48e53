// The colours and fonts the look-and-feels draw with, checked on rendered
// pixels of a popup menu, an alert window, labels, text editors and the
// licence viewer.
#include "WidgetTestSupport.h"
#include "editor/widgets/DialogInputBoxLookAndFeel.h"
#include "editor/widgets/JuceDialogCodeEditorLookAndFeel.h"
#include "editor/widgets/JuceDialogCustomLookAndFeel.h"
#include "editor/widgets/JuceDialogCustomLookAndFeelWhiteSpacerComponent.h"
#include "editor/widgets/SettingsMenuLookAndFeel.h"

#include <gtest/gtest.h>

using namespace widget_test;

namespace
{
// The two menu colours the look is expected to paint: the plain background and the highlight under
// the mouse.
const juce::Colour menuBackground (0xFF292A2D);
const juce::Colour menuHighlight (0xFF4B4C4F);

juce::Component* findMenuWindow (juce::Component& parent, juce::Component* other)
{
    // The menu is opened with the test window as its parent, so its window appears there as a
    // child. It is the first visible child other than the anchor that has children of its own, the
    // item components. Until then the function returns null.
    for (auto* child : parent.getChildren())
        if (child != other && child->isVisible() && child->getNumChildComponents() > 0)
            return child;

    return nullptr;
}

// The share of the area's pixels that are within tolerance of the colour.
double shareOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // jmax (1, …) keeps an empty area from dividing by zero. Such an area gives a share of 0.
    return (double) countPixels (image, area, isNear (colour, 3)) / (double) juce::jmax (1, area.getWidth() * area.getHeight());
}
} // namespace

TEST (SettingsMenuLookAndFeel, MenuItemsAreWhiteOnDarkGreyAndLighterUnderTheMouse)
{
    SettingsMenuLookAndFeel lnf;
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::headerTextColourId), juce::Colour (0xFF555555));

    TestWindow window (320, 240, juce::Colours::darkslategrey);
    juce::Component anchor;
    anchor.setBounds (10, 10, 20, 20);
    window.addAndMakeVisible (anchor);
    PeerMouse mouse (window);
    // The mouse is parked in the far corner, so no item is highlighted before the deliberate move
    // onto the licence item.
    mouse.moveTo (window, { 300, 230 });

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lnf);
    menu.addSectionHeader ("Presets");
    menu.addItem (1, "Save Preset");
    menu.addItem (2, "View Licence Agreement");
    menu.addSeparator();
    menu.addItem (3, "Window Size 150%", true, true);
    // The menu opens asynchronously. With the window as its parent component, its pixels appear in
    // the window's snapshot.
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (&window).withTargetComponent (&anchor));

    juce::Component* menuWindow = nullptr;
    // The assignment inside the condition keeps the menu window once it is found.
    ASSERT_TRUE (pumpUntil ([&] { return (menuWindow = findMenuWindow (window, &anchor)) != nullptr; }));
    pumpMessages (50);

    // Items in order: header, two items, separator, item.
    ASSERT_GE (menuWindow->getNumChildComponents(), 4);
    // Child 0 is the section header, so children 1 and 2 are the two items.
    auto* saveItem = menuWindow->getChildComponent (1);
    auto* licenceItem = menuWindow->getChildComponent (2);

    mouse.moveToCentreOf (*licenceItem);
    // Gives the highlight time to follow the pointer onto the item.
    pumpMessages (150);

    const auto image = snapshot (window);
    savePng (image, "settings_menu");

    const auto itemArea = [&] (juce::Component& item)
    { return window.getLocalArea (&item, item.getLocalBounds()).reduced (2); };
    const auto saveArea = itemArea (*saveItem);
    const auto licenceArea = itemArea (*licenceItem);

    // Text pixels aside, the plain item is the menu background and the one
    // under the mouse the highlight colour; both carry white text.
    EXPECT_GT (shareOf (image, saveArea, menuBackground), 0.4);
    EXPECT_LT (shareOf (image, saveArea, menuHighlight), 0.05); // a few anti-aliased text edges at most
    EXPECT_GT (shareOf (image, licenceArea, menuHighlight), 0.6);
    EXPECT_GT (countPixels (image, saveArea, isNear (juce::Colours::white, 10)), 5);
    EXPECT_GT (countPixels (image, licenceArea, isNear (juce::Colours::white, 10)), 5);

    // Dismissing the menu and moving the mouse away leaves no menu or hover behind for later
    // tests.
    juce::PopupMenu::dismissAllActiveMenus();
    mouse.moveAway();
    pumpMessages (50);
}

TEST (SettingsMenuLookAndFeel, ItemDrawingUsesTheMenuColours)
{
    SettingsMenuLookAndFeel lnf;
    const juce::Rectangle<int> item (0, 0, 200, 24);

    const auto plain = render (200, 24, [&] (juce::Graphics& g)
    {
        lnf.drawPopupMenuBackground (g, 200, 24);
        // The third boolean is isHighlighted, and it is the only argument that differs between the
        // two renders.
        lnf.drawPopupMenuItem (g, item, false, true, false, false, false, "Save Preset", {}, nullptr, nullptr);
    });
    const auto highlighted = render (200, 24, [&] (juce::Graphics& g)
    {
        lnf.drawPopupMenuBackground (g, 200, 24);
        lnf.drawPopupMenuItem (g, item, false, true, true, false, false, "Save Preset", {}, nullptr, nullptr);
    });

    // x 190 is right of the text, so it shows the bare fill of each item.
    EXPECT_TRUE (coloursClose (plain.getPixelAt (190, 10), menuBackground));
    EXPECT_TRUE (coloursClose (highlighted.getPixelAt (190, 10), menuHighlight));
    EXPECT_GT (countPixels (plain, item, isNear (juce::Colours::white, 10)), 5);
    EXPECT_GT (countPixels (highlighted, item, isNear (juce::Colours::white, 10)), 5);
}

class DialogBox : public ::testing::Test
{
protected:
    // The fixture's look outlives every alert a test makes, since the alerts are locals of the
    // test body.
    JuceDialogCustomLookAndFeel lnf;

    std::unique_ptr<juce::AlertWindow> makeAlert (int width, int height)
    {
        auto alert = std::make_unique<juce::AlertWindow> ("Licence Agreement", "Specify the name of the preset.",
                                                          juce::MessageBoxIconType::NoIcon);
        // Not opaque, so pixels outside the rounded box stay transparent in the snapshot, as the
        // first pixel check needs.
        alert->setOpaque (false);
        alert->setLookAndFeel (&lnf);
        alert->setSize (width, height);
        return alert;
    }

    // Runs any messages still pending after each test, so none carry over into the next.
    void TearDown() override { pumpMessages(); }
};

TEST_F (DialogBox, FontsAreTheDefaultFaceAtTitleAndMessageSizes)
{
    // The look's titleFont field is 14, distinct from the alert title font of 20, and both are
    // pinned.
    EXPECT_FLOAT_EQ (lnf.titleFont.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (lnf.getAlertWindowTitleFont().getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (lnf.getAlertWindowMessageFont().getHeight(), 16.0f);
    EXPECT_EQ (lnf.getAlertWindowTitleFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FALSE (lnf.getAlertWindowMessageFont().isBold());
}

TEST_F (DialogBox, AWhiteRoundedBoxWithBlackTextBelowTheTop)
{
    auto alert = makeAlert (500, 200);
    const auto image = snapshot (*alert);
    savePng (image, "dialog_look_alert_box");

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // outside the rounded, inset box
    EXPECT_TRUE (coloursClose (image.getPixelAt (250, 190), juce::Colours::white));
    EXPECT_TRUE (coloursClose (image.getPixelAt (1, 100), juce::Colours::white)); // the outline is white too

    const auto ink = boundsOfPixels (image, image.getBounds(), isInk (true));
    ASSERT_FALSE (ink.isEmpty());
    // The text lies between y 30 and 168, which is 30 + 138, and is centred on x 250.
    EXPECT_GE (ink.getY(), 30);
    EXPECT_LE (ink.getBottom(), 30 + 138);
    EXPECT_NEAR (ink.getCentreX(), 250, 3);

    // The window's own colours win over the look's.
    alert->setColour (juce::AlertWindow::backgroundColourId, juce::Colours::red);
    // A colour set on the window itself overrides the one the look supplies.
    EXPECT_TRUE (coloursClose (snapshot (*alert).getPixelAt (250, 190), juce::Colours::red));
}

TEST_F (DialogBox, TextLayoutIsDrawnFromTheTextAreaCorner)
{
    auto alert = makeAlert (500, 200);

    juce::AttributedString text;
    text.append ("Xy", juce::Font (16.0f));
    text.setJustification (juce::Justification::topLeft);
    text.setColour (juce::Colours::black);
    juce::TextLayout layout;
    layout.createLayout (text, 498.0f);

    // The text area passed is empty and at the origin, so where the ink starts shows the offset
    // the look draws the layout at.
    const auto image = render (500, 200, [&] (juce::Graphics& g) { lnf.drawAlertBox (g, *alert, {}, layout); });
    const auto ink = boundsOfPixels (image, image.getBounds(), isInk (true));
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GE (ink.getX(), 1);
    EXPECT_LE (ink.getX(), 4);
    EXPECT_GE (ink.getY(), 30);
    EXPECT_LE (ink.getY(), 36);
}

TEST_F (DialogBox, ANarrowWindowGetsNoBox)
{
    // A window only 2 pixels wide must leave every pixel fully transparent.
    auto alert = makeAlert (2, 120);
    juce::TextLayout empty;
    const auto image = render (2, 120, [&] (juce::Graphics& g) { lnf.drawAlertBox (g, *alert, {}, empty); });
    EXPECT_EQ (countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

class InputBoxLook : public ::testing::Test
{
protected:
    // The title-strip offset is set to 15 for every test in the fixture, and the label geometry
    // checked below depends on it.
    InputBoxLook() { lnf.labelOffset = 15.0f; }

    DialogInputBoxLookAndFeel lnf;

    std::unique_ptr<juce::Label> makeLabel (int width, int height, const juce::String& text)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        label->setLookAndFeel (&lnf);
        label->setSize (width, height);
        return label;
    }

    juce::Image paintLabel (juce::Label& label)
    {
        return render (label.getWidth(), label.getHeight(), [&] (juce::Graphics& g)
        {
            // A white fill first, so the black ink the look draws stands out.
            g.fillAll (juce::Colours::white);
            lnf.drawLabel (g, label);
        });
    }
};

TEST_F (InputBoxLook, LabelFontAndColours)
{
    juce::Label label;
    EXPECT_EQ (lnf.margin, 5);
    EXPECT_FLOAT_EQ (lnf.getLabelFont (label).getHeight(), 14.0f);
    EXPECT_EQ (lnf.findColour (juce::Label::textColourId), juce::Colour (0xFF000000));
    EXPECT_EQ (lnf.findColour (juce::TextEditor::textColourId), juce::Colour (0xFF000000));
}

TEST_F (InputBoxLook, TextSitsBelowTheTitleStripInsetByTheMargin)
{
    auto label = makeLabel (430, 45, "My Preset");
    const auto image = paintLabel (*label);
    savePng (image, "input_box_label");

    const auto ink = boundsOfPixels (image, image.getBounds(), isInk (true));
    ASSERT_FALSE (ink.isEmpty());
    // The 430 x 45 label inset by 5 on the left, right and bottom, and by 20 from the top, gives
    // (5, 20, 420, 20).
    EXPECT_TRUE (juce::Rectangle<int> (5, 20, 420, 20).contains (ink)) << ink.toString();
    EXPECT_LE (ink.getX(), 7); // left-aligned
    EXPECT_NEAR (ink.getCentreY(), 30, 3); // vertically centred
}

TEST_F (InputBoxLook, DegenerateLabelsDrawNothingAndLongTextIsEllipsised)
{
    struct Case { int width, height; };

    // Two labels too short and one too narrow, for example 9 wide against two 5-pixel margins.
    // Each is expected to draw no ink at all.
    for (auto c : { Case { 430, 15 }, Case { 430, 10 }, Case { 9, 45 } })
    {
        auto label = makeLabel (c.width, c.height, "My Preset");
        const auto image = paintLabel (*label);
        EXPECT_EQ (countPixels (image, image.getBounds(), isInk (true)), 0) << c.width << " x " << c.height;
    }

    auto label = makeLabel (120, 45, "A name far too long for the little box it is shown in");
    const auto image = paintLabel (*label);
    const auto ink = boundsOfPixels (image, image.getBounds(), isInk (true));
    // 115 is the 120-pixel width less the 5-pixel margin.
    EXPECT_LE (ink.getRight(), 115);
    const juce::Rectangle<int> tail (ink.getRight() - 4, ink.getY(), 4, ink.getHeight() / 2);
    // The top half of the last 4 pixels of ink must be empty, because an ellipsis's dots sit low.
    EXPECT_EQ (countPixels (image, tail, isInk (true)), 0); // only the dots' low strokes end the line
}

TEST_F (InputBoxLook, WhileEditingTheEditorIsPlacedAndStyled)
{
    auto label = makeLabel (430, 45, "abc");
    label->setEditable (true);
    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    const auto image = paintLabel (*label);
    // The editor is placed 18 pixels down across the full width and is 30 tall, whatever the
    // label's own height.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 18, 430, 30));
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), 14.0f);
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0x00000000));
    EXPECT_EQ (editor->findColour (juce::TextEditor::outlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colour (0xFF000000));
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightedTextColourId), juce::Colour (0xFF000000));
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId), juce::Colour (0xFFADD8E6));

    // The label itself draws no text while its editor shows it.
    EXPECT_EQ (countPixels (image, image.getBounds(), isInk (true)), 0);
    // Closing the editor at the end of the test leaves the label in its plain state.
    label->hideEditor (true);
}

TEST_F (InputBoxLook, TextEditorsGetNoOutline)
{
    // Paints one editor with red outline colours under the given look. The look is detached before
    // the editor goes out of scope.
    const auto paintEditor = [] (juce::LookAndFeel& look)
    {
        juce::TextEditor editor;
        editor.setLookAndFeel (&look);
        editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::red);
        editor.setSize (200, 30);
        auto image = snapshot (editor);
        editor.setLookAndFeel (nullptr);
        return image;
    };

    const auto isRed = isNear (juce::Colours::red, 40);
    juce::LookAndFeel_V4 stock;
    // As a control, the stock look draws the red outline, so red's absence under lnf comes from
    // the look itself.
    ASSERT_GT (countPixels (paintEditor (stock), { 0, 0, 200, 30 }, isRed), 0); // the stock look would outline it

    const auto image = paintEditor (lnf);
    savePng (image, "input_box_editor");
    EXPECT_EQ (countPixels (image, { 0, 0, 200, 30 }, isRed), 0);
    // The corner is white, so the background fill reaches the editor's edge.
    EXPECT_TRUE (coloursClose (image.getPixelAt (0, 0), juce::Colours::white));
}

TEST (JuceDialogCodeEditorLookAndFeel, ViewerTextSelectionAndScrollBarColours)
{
    JuceDialogCodeEditorLookAndFeel lnf;
    juce::CodeDocument document;
    juce::CodeEditorComponent viewer (document, nullptr);
    viewer.setLookAndFeel (&lnf);
    viewer.setColour (juce::CodeEditorComponent::backgroundColourId, juce::Colours::white);
    viewer.setLineNumbersShown (false);
    viewer.setScrollbarThickness (10);
    viewer.setSize (300, 80);

    juce::String text;
    // Forty lines in an 80-pixel-tall viewer, enough for the vertical scroll bar to appear.
    for (int line = 0; line < 40; ++line)
        text << "Line " << line << " of the agreement\r\n";
    viewer.loadContent (text);
    viewer.selectRegion (juce::CodeDocument::Position (document, 0, 0), juce::CodeDocument::Position (document, 0, 4));
    pumpMessages (50); // the viewer lays its lines out asynchronously

    const auto image = snapshot (viewer);
    savePng (image, "code_viewer_look");

    EXPECT_EQ (viewer.findColour (juce::CodeEditorComponent::defaultTextColourId), juce::Colour (0xFF000000));
    EXPECT_GT (countPixels (image, image.getBounds(), isNear (juce::Colour (0xFFCEC9FF), 4)), 20); // the selection
    // Text is counted only left of x 280, clear of the 10-pixel scroll bar at the right.
    EXPECT_GT (countPixels (image, { 0, 0, 280, 80 }, isInk (true)), 50); // black text

    // The vertical scroll bar's thumb is black on a clear track.
    const juce::Rectangle<int> scrollBar (290, 0, 10, 70);
    EXPECT_GT (countPixels (image, scrollBar, isInk (true)), 20);
    EXPECT_GT (countPixels (image, scrollBar, isNear (juce::Colours::white)), 20);
    viewer.setLookAndFeel (nullptr);
}

TEST (JuceDialogCustomLookAndFeelWhiteSpacerComponent, LeavesWhatIsBehindItVisible)
{
    TestWindow parent (20, 20, juce::Colours::red);
    JuceDialogCustomLookAndFeelWhiteSpacerComponent spacer;
    spacer.setBounds (5, 5, 5, 5);
    parent.addAndMakeVisible (spacer);

    const auto image = snapshot (parent);
    // All 400 pixels, including the 25 under the spacer, must still be the parent's red.
    EXPECT_EQ (countPixels (image, image.getBounds(), isNear (juce::Colours::red)), 20 * 20);
    EXPECT_FALSE (spacer.isOpaque());
}
