#include "DialogsSection.h"

#include "MRCopyrightDialog.h"
#include "MRSavePresetDialog.h"
#include "editor/PluginProcessorEditor.h"

namespace
{
// Installs the look on the component unless it already uses it.
void useLookAndFeel (juce::Component& component, juce::LookAndFeel& lookAndFeel)
{
    if (&component.getLookAndFeel() != &lookAndFeel)
        component.setLookAndFeel (&lookAndFeel);
}
} // namespace

DialogsSection::DialogsSection (PluginProcessorEditor& e)
    : editor (e)
{
    // It draws nothing, so it must not be opaque: an opaque component that
    // paints nothing leaves a hole in whatever lies under it. Nor does it
    // take the clicks meant for what lies under it.
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setSize (1, 1);
    repaint();
    updateDialogs();
    startTimer (16);
}

DialogsSection::~DialogsSection()
{
    stopTimer();

    // Deleting a modal component takes it off the framework's modal stack.
    // The request flags stay as they are, so the next window shows the same
    // dialogs again.
    savePresetDialog.reset();
    licenceDialog.reset();
}

void DialogsSection::timerCallback()
{
    auto& processor = editor.processorRef;
    bool changed = false;

    if (const bool requested = processor.shouldShowCopyrightDialog.load(); requested != licenceRequested)
    {
        licenceRequested = requested;
        changed = true;
    }

    if (const bool requested = processor.shouldShowSavePresetDialog.load(); requested != savePresetRequested)
    {
        savePresetRequested = requested;
        changed = true;
    }

    if (const int counter = processor.stateCounter.load(); counter != lastStateCounter)
    {
        lastStateCounter = counter;
        changed = true;
    }

    if (changed)
    {
        repaint();
        updateDialogs();
    }
}

void DialogsSection::updateDialogs()
{
    // The licence agreement first, then the save-preset dialog; after a
    // dialog was closed the pass starts again, finding the settled ones
    // settled, so every change is acted on exactly once.
    while (settle (licenceRequested, licenceShown, licenceDialog, &DialogsSection::showCopyrightDialog)
           || settle (savePresetRequested, savePresetShown, savePresetDialog, &DialogsSection::showSavePresetDialog))
    {
    }
}

template <typename Dialog>
bool DialogsSection::settle (bool requested, bool& shown, std::unique_ptr<Dialog>& dialog, void (DialogsSection::*show)())
{
    if (requested == shown)
        return false;

    shown = requested;

    if (shown)
    {
        (this->*show)();
        return false;
    }

    if (dialog == nullptr)
        return false;

    // Ends the modal state (when it still has one) and deletes the dialog.
    dialog->exitModalState (0);
    dialog.reset();
    repaint();
    return true;
}

juce::AudioProcessorEditor* DialogsSection::findEditor() const
{
    return findParentComponentOfClass<juce::AudioProcessorEditor>();
}

void DialogsSection::showCopyrightDialog()
{
    const SafePointer<DialogsSection> safeThis (this);

    licenceDialog = std::make_unique<MRCopyrightDialog> ("Licence Agreement", "", findEditor());
    auto& dialog = *licenceDialog;

    dialog.onClose = [safeThis]
    {
        if (auto* section = safeThis.getComponent())
            section->editor.processorRef.shouldShowCopyrightDialog = false;
    };

    prepare (dialog);
    useLookAndFeel (dialog.licenceViewer, dialog.viewerLookAndFeel);

    presentModally (dialog, editor.processorRef.shouldShowCopyrightDialog);
}

void DialogsSection::showSavePresetDialog()
{
    const SafePointer<DialogsSection> safeThis (this);

    savePresetDialog = std::make_unique<MRSavePresetDialog> ("Save Preset", "Specify the name of the preset.", findEditor());
    auto& dialog = *savePresetDialog;

    // Whether the save worked or not, the request falls and the dialog
    // closes at the next tick.
    dialog.onSave = [safeThis] (const juce::String& name)
    {
        if (auto* section = safeThis.getComponent())
        {
            section->editor.savePreset (juce::String (name));
            section->editor.processorRef.shouldShowSavePresetDialog = false;
        }
    };

    dialog.onCancel = [safeThis]
    {
        if (auto* section = safeThis.getComponent())
            section->editor.processorRef.shouldShowSavePresetDialog = false;
    };

    prepare (dialog);

    presentModally (dialog, editor.processorRef.shouldShowSavePresetDialog);
}

template <typename Dialog>
void DialogsSection::prepare (Dialog& dialog)
{
    dialog.setOpaque (false);
    dialog.scale = editor.scalingManager.scale;
    dialog.setEscapeKeyCancels (false);
    dialog.createComponents();
    dialog.setAlwaysOnTop (true);
    useLookAndFeel (dialog, dialog.customLookAndFeel);
}

void DialogsSection::presentModally (juce::AlertWindow& dialog, std::atomic<bool>& requestFlag)
{
    if (auto* pluginEditor = findEditor())
        dialog.centreAroundComponent (pluginEditor, dialog.getWidth(), dialog.getHeight());

    // Called once the modal state has ended. When the section ended it, the
    // dialog is already deleted and nothing happens; when the framework ended
    // it, the dialog still exists and is treated as dismissed.
    const SafePointer<DialogsSection> safeThis (this);
    const SafePointer<juce::Component> safeDialog (&dialog);

    auto onModalStateEnded = [safeThis, safeDialog, &requestFlag] (int)
    {
        if (safeThis != nullptr && safeDialog != nullptr)
            requestFlag = false;
    };

    dialog.enterModalState (true, juce::ModalCallbackFunction::create (std::move (onModalStateEnded)), false);
    dialog.toFront (true);
}
