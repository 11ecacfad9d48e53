#pragma once

#include "MRDialogWindow.h"

#include "../widgets/DialogTextInput.h"
#include "../widgets/JuceDialogCustomLookAndFeelWhiteSpacerComponent.h"

// Names a user preset: one "Preset Name" field and the buttons "Cancel" and
// "Save". The buttons only call onCancel or onSave (with the text typed so
// far, unchanged); the dialog never closes itself.
class MRSavePresetDialog : public MRDialogWindow
{
public:
    MRSavePresetDialog (const juce::String& title, const juce::String& message, juce::Component* associatedComponent);
    ~MRSavePresetDialog() override;

    // Adds the spacer, the name field and the buttons; called once by the
    // opener after it has set the callbacks and scale.
    void createComponents();
    void createButtons();

    void resized() override;

    std::function<void (const juce::String&)> onSave;
    std::function<void()> onCancel;

    SvgButton* getCancelButton() const noexcept { return cancelButton.get(); }
    SvgButton* getSaveButton() const noexcept { return saveButton.get(); }
    DialogTextInput* getNameInput() const noexcept { return nameInput.get(); }
    const juce::String& getEnteredName() const noexcept { return enteredName; }

private:
    std::unique_ptr<juce::Drawable> saveImage;
    std::unique_ptr<juce::Drawable> cancelImage;
    std::unique_ptr<SvgButton> cancelButton;
    std::unique_ptr<SvgButton> saveButton;
    juce::String cancelText { "Cancel" };
    juce::String saveText { "Save" };
    std::unique_ptr<DialogTextInput> nameInput;
    juce::String enteredName;
    std::unique_ptr<JuceDialogCustomLookAndFeelWhiteSpacerComponent> spacer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MRSavePresetDialog)
};
