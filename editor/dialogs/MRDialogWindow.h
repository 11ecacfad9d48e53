#pragma once

#include "../widgets/JuceDialogCustomLookAndFeel.h"
#include "../widgets/SvgButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// What the plug-in's two modal dialog windows share: their look, the UI scale
// they are drawn at, a fixed width, a fresh layout each time they are shown,
// and buttons drawn from the embedded button pictures.
//
// Ownership: the dialog is a desktop window; whoever opens it either holds it
// through a juce::Component::SafePointer and enters the modal state with
// delete-when-dismissed set, or owns it (std::unique_ptr) and enters the
// modal state without that option. Either way exactly one side deletes it,
// even when the framework ends its modal state by itself.
class MRDialogWindow : public juce::AlertWindow
{
public:
    static constexpr int dialogWidth = 500;
    static constexpr int buttonBottomGap = 15;

    MRDialogWindow (const juce::String& title, const juce::String& message, juce::Component* associatedComponent);
    ~MRDialogWindow() override;

    void visibilityChanged() override;
    float getDesktopScaleFactor() const override;

    // Installed on the dialog by its opener.
    JuceDialogCustomLookAndFeel customLookAndFeel;

    // The editor's UI scale (1.0 or 1.5), copied in by the opener.
    float scale = 1.0f;

protected:
    static juce::Font makeEmbeddedFont (const char* data, int size, float height);
    // Never null: a picture that does not parse gives an empty drawable.
    static std::unique_ptr<juce::Drawable> makeEmbeddedDrawable (const char* data, int size);

    // A button with the given picture and text in buttonFont whose click runs
    // action while this dialog exists. The picture is drawn at its natural size.
    std::unique_ptr<SvgButton> createDialogButton (const juce::String& text,
                                                   const juce::Drawable& picture,
                                                   juce::Colour textColour,
                                                   std::function<void()> action);

    // The dialog keeps its own width; the framework's layout gives the height.
    void keepDialogWidth();

    juce::Font buttonFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MRDialogWindow)
};
