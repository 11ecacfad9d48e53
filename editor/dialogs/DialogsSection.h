#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class PluginProcessorEditor;
class MRCopyrightDialog;
class MRSavePresetDialog;

// Turns the processor's two dialog requests into modal dialogs. The settings
// menu only raises a request flag; this invisible 1 x 1 child of the main
// screen polls the flags every 16 ms, opens the licence agreement or the
// save-preset dialog when its flag rises, and closes and deletes it when the
// flag falls. The dialogs' buttons only lower the flags (after saving, for
// Save), so a dialog is never deleted while its own click is being handled.
// The flags live in the processor: a dialog open when the window closes opens
// again with the next window.
//
// The section alone owns and deletes the dialogs. They enter the modal state
// without the framework's delete option, so a modal state that the framework
// ends by itself (cancelling every modal component, say) never deletes a
// dialog under the section; it counts as the dialog being dismissed instead.
class DialogsSection : public juce::Component,
                       public juce::Timer
{
public:
    explicit DialogsSection (PluginProcessorEditor& editor);
    ~DialogsSection() override;

    void timerCallback() override;

    PluginProcessorEditor& editor;
    std::unique_ptr<MRCopyrightDialog> licenceDialog;
    std::unique_ptr<MRSavePresetDialog> savePresetDialog;
    bool licenceRequested = false;
    bool savePresetRequested = false;
    bool licenceShown = false;
    bool savePresetShown = false;
    int lastStateCounter = 0;

private:
    void updateDialogs();
    void showCopyrightDialog();
    void showSavePresetDialog();

    // Brings one dialog in line with its request: opens it when the request
    // rose, closes and deletes it when it fell. True when a dialog was
    // deleted, so that the pass starts again.
    template <typename Dialog>
    bool settle (bool requested, bool& shown, std::unique_ptr<Dialog>& dialog, void (DialogsSection::*show)());

    // What both dialogs get before they are shown: see-through corners, the
    // editor's scale, no dismissal by Escape, their components, always on top,
    // their own look.
    template <typename Dialog>
    void prepare (Dialog& dialog);

    // Centres the dialog on the editor, makes it modal and brings it to the
    // front. When the framework ends its modal state, the request flag is
    // lowered as if the dialog had been closed with its own button.
    void presentModally (juce::AlertWindow& dialog, std::atomic<bool>& requestFlag);

    juce::AudioProcessorEditor* findEditor() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogsSection)
};
