#pragma once

#include "MRDialogWindow.h"

#include "../widgets/JuceDialogCodeEditorLookAndFeel.h"
#include "../widgets/JuceDialogCustomLookAndFeelWhiteSpacerComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

// The licence agreement: a read-only, scrollable text viewer and one "Ok"
// button, whose click only calls onClose; the dialog never closes itself.
class MRCopyrightDialog : public MRDialogWindow
{
public:
    MRCopyrightDialog (const juce::String& title, const juce::String& message, juce::Component* associatedComponent);
    ~MRCopyrightDialog() override;

    // Adds the viewer, the spacers and the button; called once by the opener
    // after it has set scale.
    void createComponents();
    void createButtons();

    void resized() override;

    // The licence text as embedded (CRLF line ends).
    static juce::String getLicenceText();

    // Installed on licenceViewer by the opener.
    JuceDialogCodeEditorLookAndFeel viewerLookAndFeel;

    std::function<void()> onClose;

    SvgButton* getOkButton() const noexcept { return okButton.get(); }

private:
    void loadFonts();

    juce::Font viewerFont;
    std::unique_ptr<juce::Drawable> buttonImage;
    std::unique_ptr<SvgButton> okButton;
    juce::String okText { "Ok" };
    juce::CodeDocument licenceDocument;

public:
    // Plain text, no tokeniser; the opener installs viewerLookAndFeel on it.
    juce::CodeEditorComponent licenceViewer { licenceDocument, nullptr };

private:
    std::unique_ptr<JuceDialogCustomLookAndFeelWhiteSpacerComponent> topSpacer;
    std::unique_ptr<JuceDialogCustomLookAndFeelWhiteSpacerComponent> bottomSpacer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MRCopyrightDialog)
};
