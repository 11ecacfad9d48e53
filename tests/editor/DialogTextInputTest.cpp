// DialogTextInput: its size and painting, the change callback on every edit,
// the 500-character limit and the cursors.
#include "WidgetTestSupport.h"
#include "editor/widgets/DialogTextInput.h"

#include <gtest/gtest.h>

#include <vector>

using namespace widget_test;

namespace
{
// Keeps every text the input's change callback reports, in order, so a test can compare the whole
// sequence at once.
class DialogTextInputFixture : public ::testing::Test
{
protected:
    std::vector<juce::String> reported;

    std::unique_ptr<DialogTextInput> makeInput (const juce::String& initialText = {})
    {
        // The box is 430 by 30 at the origin; the component ends up 45 high, the extra 15 being
        // the title strip above the box, as the paint test checks.
        return std::make_unique<DialogTextInput> (initialText, 430.0f, 30.0f, 0.0f, 0.0f,
                                                  [this] (const juce::String& t) { reported.push_back (t); },
                                                  "Preset Name");
    }

    // Opens the label's editor and returns it. EXPECT_NE is used because ASSERT macros only work
    // in functions returning void.
    static juce::TextEditor& startEditing (DialogTextInput& input)
    {
        input.showEditor();
        auto* editor = input.getCurrentTextEditor();
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    // Edits reach the label's listener through a posted message.
    static void type (juce::TextEditor& editor, const juce::String& text)
    {
        editor.insertTextAtCaret (text);
        pumpMessages();
    }

    // False deletes one character before the caret rather than a whole word; the pump delivers the
    // resulting report.
    static void backspace (juce::TextEditor& editor)
    {
        editor.deleteBackwards (false);
        pumpMessages();
    }

    // Delivers any edit message still posted, so none is left for a later test.
    void TearDown() override { pumpMessages(); }
};
} // namespace

TEST_F (DialogTextInputFixture, ReportsItsInitialTextAndSizesItselfFromTheBox)
{
    bool hadParentWhenCalled = true;
    juce::Component* created = nullptr;
    // 430.9, 30.7, 12.5 and 7.9 become bounds (12, 7, 430, 45): each value is cut to an integer
    // and 15 is added to the height. The callback runs inside the constructor, before created is
    // set, so hadParentWhenCalled ends false.
    DialogTextInput input ("Bass Drop", 430.9f, 30.7f, 12.5f, 7.9f,
                           [&] (const juce::String& t)
                           {
                               reported.push_back (t);
                               hadParentWhenCalled = created != nullptr;
                           },
                           "Preset Name");
    created = &input;

    EXPECT_EQ (reported, std::vector<juce::String> { "Bass Drop" });
    EXPECT_FALSE (hadParentWhenCalled);
    EXPECT_EQ (input.getBounds(), juce::Rectangle<int> (12, 7, 430, 45));
    EXPECT_EQ (input.getText(), "Bass Drop");
    EXPECT_TRUE (input.isEditableOnSingleClick());
    EXPECT_TRUE (input.isEditableOnDoubleClick());
    // Losing the focus keeps what was typed instead of throwing it away.
    EXPECT_FALSE (input.doesLossOfFocusDiscardChanges());

    // An empty callback is allowed.
    DialogTextInput quiet ("x", 100.0f, 30.0f, 0.0f, 0.0f, {}, "Title");
    // The constructor also runs with an empty callback.
    EXPECT_EQ (quiet.getText(), "x");
}

TEST_F (DialogTextInputFixture, PaintsTitleWhiteBoxFrameAndText)
{
    auto input = makeInput ("Tape Stop");
    ASSERT_EQ (input->getBounds(), juce::Rectangle<int> (0, 0, 430, 45));
    reported.clear();

    // The grey background shows through wherever the component draws nothing, so it can be told
    // apart from the white box.
    const auto image = render (430, 45, [&] (juce::Graphics& g)
    {
        g.fillAll (juce::Colours::grey);
        input->paintEntireComponent (g, false);
    });
    savePng (image, "dialog_text_input");

    const auto white = juce::Colours::white;
    const auto black = juce::Colours::black;

    // The title in the top strip, over the grey behind the component.
    EXPECT_GT (countPixels (image, { 0, 0, 430, 15 }, isInk (true)), 20);
    // The right end of the title strip stays grey: the strip itself is not filled.
    EXPECT_TRUE (coloursClose (image.getPixelAt (420, 7), juce::Colours::grey));

    // A one-pixel black frame just inside the white box from y 15 to 45.
    for (auto p : { juce::Point<int> { 0, 30 }, { 429, 30 }, { 215, 15 }, { 215, 44 } })
        EXPECT_TRUE (coloursClose (image.getPixelAt (p.x, p.y), black, 40)) << p.toString();
    // One pixel further in from each frame edge the box is white.
    for (auto p : { juce::Point<int> { 1, 30 }, { 428, 30 }, { 215, 16 }, { 215, 43 } })
        EXPECT_TRUE (coloursClose (image.getPixelAt (p.x, p.y), white, 40)) << p.toString();

    const auto textInk = boundsOfPixels (image, { 2, 17, 426, 26 }, isInk (true));
    ASSERT_FALSE (textInk.isEmpty());
    // The text ink lies inside (5, 20, 420, 20), clear of the frame on every side.
    EXPECT_TRUE (juce::Rectangle<int> (5, 20, 420, 20).contains (textInk)) << textInk.toString();

    // The initial report was cleared before rendering, so any entry here would come from painting.
    EXPECT_TRUE (reported.empty()); // painting reports nothing
}

TEST_F (DialogTextInputFixture, EveryEditIsReportedOnce)
{
    auto input = makeInput();
    auto& editor = startEditing (*input);

    type (editor, "a");
    type (editor, "b");
    backspace (editor);
    backspace (editor);

    // The first empty string is the constructor's report of the empty initial text; each keystroke
    // and backspace then adds exactly one entry.
    EXPECT_EQ (reported, (std::vector<juce::String> { "", "a", "ab", "a", "" }));

    // A notification without a change of text calls nothing.
    input->textEditorTextChanged (editor);
    EXPECT_EQ (reported.size(), 5u);

    // The label itself only takes the text when the edit is committed.
    type (editor, "Lo-Fi  ");
    // The label keeps its old text while editing; Return commits the text, closes the editor and
    // keeps the trailing blanks exactly as typed.
    EXPECT_EQ (input->getText(), "");
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
    EXPECT_EQ (input->getCurrentTextEditor(), nullptr);
    EXPECT_EQ (input->getText(), "Lo-Fi  ");
    EXPECT_EQ (reported.back(), "Lo-Fi  ");
    EXPECT_EQ (input->findColour (juce::Label::textColourId), juce::Colour (0xFF000000));
}

TEST_F (DialogTextInputFixture, AcceptsAtMost500Characters)
{
    auto input = makeInput();
    auto& editor = startEditing (*input);

    type (editor, juce::String::repeatedString ("x", 499));
    type (editor, "yz"); // only the "y" fits
    // 499 x's plus "yz" leaves room for only the "y", giving 500 characters ending in "xy".
    ASSERT_EQ (editor.getTotalNumChars(), 500);
    EXPECT_TRUE (editor.getText().endsWith ("xy"));
    const auto reportsAtLimit = reported.size();

    type (editor, "w"); // the 501st character
    EXPECT_EQ (editor.getTotalNumChars(), 500);
    // A keystroke refused at the limit changes nothing, so nothing is reported.
    EXPECT_EQ (reported.size(), reportsAtLimit);
    EXPECT_EQ (reported.back().length(), 500);

    // Pasting a long text is cut at the limit as well.
    editor.setHighlightedRegion ({ 0, 500 });
    // With all 500 characters selected, pasting 700 p's replaces them and is cut to 500.
    type (editor, juce::String::repeatedString ("p", 700));
    EXPECT_EQ (reported.back(), juce::String::repeatedString ("p", 500));
}

TEST_F (DialogTextInputFixture, CursorShowsTheFieldIsClickableAndEditable)
{
    auto input = makeInput();

    input->mouseEnter (makeMouseEvent (*input));
    // Hovering shows a pointing hand and leaving puts the normal cursor back.
    EXPECT_TRUE (input->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    input->mouseExit (makeMouseEvent (*input));
    EXPECT_TRUE (input->getMouseCursor() == juce::MouseCursor::NormalCursor);

    auto& editor = startEditing (*input);
    EXPECT_TRUE (editor.getMouseCursor() == juce::MouseCursor::IBeamCursor);
    input->mouseEnter (makeMouseEvent (*input));
    // While the editor is open, hovering does not switch the label to the pointing hand.
    EXPECT_TRUE (input->getMouseCursor() == juce::MouseCursor::NormalCursor); // unchanged while editing

    // While editing, the editor holds the text below the title strip.
    snapshot (*input);
    // The open editor spans the full 430 width, starting at y 18 and 30 high, with black text.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 18, 430, 30));
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colour (0xFF000000));
}
