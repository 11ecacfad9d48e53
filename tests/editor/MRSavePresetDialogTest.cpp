// The save-preset dialog: layout, the name field, and what the Save and
// Cancel buttons hand on.
#include "BinaryData.h"
#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace widget_test;

namespace
{
// open() registers callbacks that record each saved name in order and count cancels, then creates
// a PeerMouse on the shown dialog. Tests read saved and cancels to see what each button handed on.
class SavePresetDialogFixture : public ::testing::Test
{
protected:
    void open (float scale = 1.0f)
    {
        dialog = makeDialog<MRSavePresetDialog>();
        dialog->onSave = [this] (const juce::String& name) { saved.push_back (name); };
        dialog->onCancel = [this] { ++cancels; };
        openDialog (*dialog, scale, false);
        pumpMessages();
        mouse = std::make_unique<PeerMouse> (*dialog);
    }

    // Clicks into the name field and types; each edit is reported through a
    // posted message.
    juce::TextEditor& typeName (const juce::String& text)
    {
        auto& field = *dialog->getNameInput();

        // Only the first call clicks into the field at (100, 30) to open its editor. Later calls
        // type into the editor that is already open, inserting at its caret.
        if (field.getCurrentTextEditor() == nullptr)
            mouse->click (field, { 100, 30 });

        auto* editor = field.getCurrentTextEditor();
        EXPECT_NE (editor, nullptr);
        editor->insertTextAtCaret (text);
        // Tests read getEnteredName or click Save only after this pump has run.
        pumpMessages();
        return *editor;
    }

    void TearDown() override
    {
        // The null check lets TearDown run even if open() did not get as far as creating the
        // mouse.
        if (mouse != nullptr)
            mouse->moveAway();

        // The mouse is released before the dialog it was built on.
        mouse.reset();
        dialog.reset();
        pumpMessages();
    }

    std::unique_ptr<MRSavePresetDialog> dialog;
    std::unique_ptr<PeerMouse> mouse;
    std::vector<juce::String> saved;
    int cancels = 0;
};
} // namespace

TEST_F (SavePresetDialogFixture, LayoutFieldAboveTwoCentredButtons)
{
    open();
    const auto h = dialog->getHeight();

    EXPECT_EQ (dialog->getWidth(), 500);
    ASSERT_NE (dialog->getCancelButton(), nullptr);
    ASSERT_NE (dialog->getSaveButton(), nullptr);
    // Each button is 211 wide with a 10-pixel gap between them: 34 + 211 + 10 + 211 = 466, which
    // leaves 34 pixels on each side of 500.
    EXPECT_EQ (dialog->getCancelButton()->getBounds(), juce::Rectangle<int> (34, h - 41, 211, 26));
    EXPECT_EQ (dialog->getSaveButton()->getBounds(), juce::Rectangle<int> (255, h - 41, 211, 26));
    // The field spans x 35 to 465. Its bottom is h - 115 + 45 = h - 70, which leaves 29 pixels
    // above the buttons' top at h - 41.
    EXPECT_EQ (dialog->getNameInput()->getBounds(), juce::Rectangle<int> (35, h - 115, 430, 45));
    EXPECT_EQ (dialog->getCancelButton()->getText(), "Cancel");
    EXPECT_EQ (dialog->getSaveButton()->getText(), "Save");
    EXPECT_EQ (dialog->getNameInput()->getText(), "");
    EXPECT_EQ (dialog->getEnteredName(), "");

    const auto image = snapshot (*dialog);
    savePng (image, "save_preset_dialog");
    savePng (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.5f), "save_preset_dialog_x1.5");

    // White Cancel with a black frame and black text on the left, black Save
    // with white text on the right.
    const auto cancel = dialog->getCancelButton()->getBounds();
    const auto save = dialog->getSaveButton()->getBounds();
    EXPECT_TRUE (coloursClose (image.getPixelAt (cancel.getX() + 10, cancel.getCentreY()), juce::Colours::white));
    // This samples the very left column of Cancel, its frame, with a wider tolerance of 60.
    EXPECT_TRUE (coloursClose (image.getPixelAt (cancel.getX(), cancel.getCentreY()), juce::Colours::black, 60));
    // reduced (3) keeps the frame out of the count, so only the label's ink is counted.
    EXPECT_GT (countPixels (image, cancel.reduced (3), isInk (true)), 10);
    EXPECT_TRUE (coloursClose (image.getPixelAt (save.getX() + 10, save.getCentreY()), juce::Colours::black));
    EXPECT_GT (countPixels (image, save.reduced (3), isInk (false)), 10);

    // Title and message above the field, which does not cover them.
    const auto textInk = boundsOfPixels (image, { 0, 0, 500, dialog->getNameInput()->getY() }, isInk (true));
    EXPECT_FALSE (textInk.isEmpty());
    EXPECT_GE (textInk.getY(), 30);
}

TEST_F (SavePresetDialogFixture, SaveHandsOnExactlyWhatWasTyped)
{
    open();
    // Leading, trailing and doubled spaces are all part of the name handed on, so nothing may be
    // trimmed.
    typeName ("  Slow  Down ");
    savePng (snapshot (*dialog), "save_preset_dialog_typing");

    mouse->clickCentreOf (*dialog->getSaveButton());
    pumpMessages();
    EXPECT_EQ (saved, std::vector<juce::String> { "  Slow  Down " });
    EXPECT_EQ (cancels, 0);
    EXPECT_TRUE (dialog->isCurrentlyModal()); // only the owner closes it
}

TEST_F (SavePresetDialogFixture, ANameTypedAndDeletedAgainSavesEmpty)
{
    open();
    auto& editor = typeName ("abc");
    // Selecting 0 to 3 covers all of "abc", so deleting backwards empties the field in one step.
    editor.setHighlightedRegion ({ 0, 3 });
    editor.deleteBackwards (false);
    pumpMessages();

    mouse->clickCentreOf (*dialog->getSaveButton());
    // An emptied field still produces a save, carrying an empty string rather than no call at all.
    EXPECT_EQ (saved, std::vector<juce::String> { "" });
}

TEST_F (SavePresetDialogFixture, TheNameIsCutAt500Characters)
{
    open();
    // 520 characters are typed and only 500 reach onSave, so the 20 past the limit are dropped.
    typeName (juce::String::repeatedString ("n", 520));
    mouse->clickCentreOf (*dialog->getSaveButton());
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved.front().length(), 500);
}

TEST_F (SavePresetDialogFixture, CancelHandsOnNothingAndANewDialogStartsEmpty)
{
    open();
    typeName ("Half Typed");
    mouse->clickCentreOf (*dialog->getCancelButton());
    EXPECT_EQ (cancels, 1);
    EXPECT_TRUE (saved.empty());

    // Buttons without callbacks do nothing.
    dialog->onCancel = nullptr;
    dialog->onSave = nullptr;
    mouse->clickCentreOf (*dialog->getCancelButton());
    mouse->clickCentreOf (*dialog->getSaveButton());
    EXPECT_EQ (cancels, 1);
    EXPECT_TRUE (saved.empty());

    // A new dialog must not carry over the text typed into the one before it.
    TearDown();
    open();
    EXPECT_EQ (dialog->getNameInput()->getText(), "");
    EXPECT_EQ (dialog->getEnteredName(), "");
}

TEST_F (SavePresetDialogFixture, EscapeAndCloseRequestsNeitherSaveNorClose)
{
    open();
    typeName ("Kept");
    // This closes the field's editor before the keys are sent. The name typed must still be
    // reported afterwards.
    dialog->getNameInput()->hideEditor (false);

    // Keys and a close request must not save, cancel or end the modal state.
    sendKeysAndCloseRequest (*dialog);
    pumpMessages();

    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_TRUE (saved.empty());
    EXPECT_EQ (cancels, 0);
    EXPECT_EQ (dialog->getEnteredName(), "Kept");
}

TEST_F (SavePresetDialogFixture, DrawnAtTheEditorsScale)
{
    open (1.5f);
    EXPECT_EQ (dialog->getWidth(), 500);
    // The peer is 500 × 1.5 = 750 wide while the component keeps its 500.
    EXPECT_EQ (dialog->getPeer()->getBounds().getWidth(), 750);
}

// Both embedded button pictures must parse to drawables whose bounds start at the origin and, once
// truncated to int, measure 211 by 26. That is the size both dialogs' layout tests expect of their
// buttons.
TEST (DialogButtonPictures, BothParseTo211By26)
{
    struct Picture { const char* data; int size; };

    for (auto picture : { Picture { BinaryData::long_button_black_svg, BinaryData::long_button_black_svgSize },
                          Picture { BinaryData::long_button_white_svg, BinaryData::long_button_white_svgSize } })
    {
        const auto drawable = juce::Drawable::createFromImageData (picture.data, (size_t) picture.size);
        ASSERT_NE (drawable, nullptr);
        const auto bounds = drawable->getDrawableBounds();
        // The small tolerance allows for float rounding in the parsed picture's origin.
        EXPECT_NEAR (bounds.getX(), 0.0f, 0.01f);
        EXPECT_NEAR (bounds.getY(), 0.0f, 0.01f);
        EXPECT_EQ ((int) bounds.getWidth(), 211); // the dialogs truncate the size
        EXPECT_EQ ((int) bounds.getHeight(), 26);
    }
}
