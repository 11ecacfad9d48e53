/*
 * Builds the save-preset dialog. The constructor loads the two button pictures. createComponents
 * adds a spacer, the name field and the Cancel and Save buttons. resized places the field and the
 * button pair, measured from the bottom edge, each time the layout runs. The typed name is kept in
 * enteredName, which Save hands to onSave.
 */
#include "MRSavePresetDialog.h"

#include "BinaryData.h"

namespace
{
constexpr int spacerSize = 5;
constexpr float nameInputWidth = 430.0f;
constexpr float nameInputBoxHeight = 30.0f;
constexpr float nameInputX = 35.0f;
constexpr float nameInputDistanceFromBottom = 115.0f;
constexpr int buttonGap = 10;
} // namespace

MRSavePresetDialog::MRSavePresetDialog (const juce::String& title, const juce::String& message,
                                        juce::Component* associatedComponent)
    : MRDialogWindow (title, message, associatedComponent)
{
    saveImage = makeEmbeddedDrawable (BinaryData::long_button_black_svg, BinaryData::long_button_black_svgSize);
    // Cancel and Save use different pictures, so each button gets its own drawable.
    cancelImage = makeEmbeddedDrawable (BinaryData::long_button_white_svg, BinaryData::long_button_white_svgSize);
}

MRSavePresetDialog::~MRSavePresetDialog()
{
    // The opener may install customLookAndFeel, a base-class member destroyed after this body, so
    // the look is cleared first.
    setLookAndFeel (nullptr);
}

void MRSavePresetDialog::createComponents()
{
    spacer = std::make_unique<JuceDialogCustomLookAndFeelWhiteSpacerComponent>();
    spacer->setSize (spacerSize, spacerSize);
    addCustomComponent (spacer.get());

    // Each edit copies the field's text into enteredName, guarded so that a callback after the
    // dialog is gone does nothing.
    auto storeName = [safe = juce::Component::SafePointer<MRSavePresetDialog> (this)] (const juce::String& text)
    {
        if (safe != nullptr)
            safe->enteredName = text;
    };
    // The field starts with the current enteredName, and its edits flow back into it through
    // storeName.
    nameInput = std::make_unique<DialogTextInput> (enteredName, nameInputWidth, nameInputBoxHeight, 0.0f, 0.0f,
                                                   std::move (storeName), "Preset Name");
    addCustomComponent (nameInput.get());

    createButtons();
}

void MRSavePresetDialog::createButtons()
{
    cancelButton = createDialogButton (cancelText, *cancelImage, juce::Colour (0xFF000000), [this]
    {
        if (onCancel)
            onCancel();
    });

    saveButton = createDialogButton (saveText, *saveImage, juce::Colour (0xFFFFFFFF), [this]
    {
        // Save passes the text as stored by the last edit, not read from the field at click time.
        if (onSave)
            onSave (enteredName);
    });

    addCustomComponent (cancelButton.get());
    addCustomComponent (saveButton.get());
}

void MRSavePresetDialog::resized()
{
    keepDialogWidth();

    if (cancelButton != nullptr && saveButton != nullptr)
    {
        const auto cancelPicture = cancelButton->getDrawable()->getDrawableBounds();
        const auto savePicture = saveButton->getDrawable()->getDrawableBounds();
        const auto cw = (int) cancelPicture.getWidth();
        const auto ch = (int) cancelPicture.getHeight();
        const auto sw = (int) savePicture.getWidth();
        const auto sh = (int) savePicture.getHeight();

        // The pair is centred as one block: in a 500-pixel dialog with two 200-pixel pictures the
        // block is 410 wide, so Cancel starts at x 45 and Save at 45 + 200 + 10 = 255.
        const auto x = (int) ((float) (getWidth() - (cw + buttonGap + sw)) * 0.5f);
        // Both buttons share one top edge, set by Cancel's height, 15 pixels above the bottom.
        const auto y = (int) ((float) getHeight() - (float) ch - (float) buttonBottomGap);

        cancelButton->setBounds (x, y, cw, ch);
        saveButton->setBounds (x + cw + buttonGap, y, sw, sh);
    }

    if (nameInput != nullptr)
        nameInput->setTopLeftPosition ((int) nameInputX, (int) ((float) getHeight() - nameInputDistanceFromBottom));
}
