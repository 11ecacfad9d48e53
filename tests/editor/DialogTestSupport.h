#pragma once

// Opening the plug-in's dialogs the way their owner in the editor does, for
// the dialog tests.
#include "WidgetTestSupport.h"
#include "editor/dialogs/MRCopyrightDialog.h"
#include "editor/dialogs/MRSavePresetDialog.h"

#include <type_traits>

namespace widget_test
{
template <typename Dialog>
std::unique_ptr<Dialog> makeDialog (juce::Component* associatedComponent = nullptr)
{
    if constexpr (std::is_same_v<Dialog, MRCopyrightDialog>)
        return std::make_unique<Dialog> ("Licence Agreement", "", associatedComponent);
    else
        return std::make_unique<Dialog> ("Save Preset", "Specify the name of the preset.", associatedComponent);
}

// Configures and shows the dialog modally, in the owner's order: scale,
// components, always on top, looks, centring, modal state, front.
template <typename Dialog>
void openDialog (Dialog& dialog, float scale, bool deleteWhenDismissed, juce::Component* editor = nullptr)
{
    dialog.setOpaque (false);
    dialog.scale = scale;
    dialog.setEscapeKeyCancels (false);
    dialog.createComponents();
    dialog.setAlwaysOnTop (true);
    dialog.setLookAndFeel (&dialog.customLookAndFeel);

    if constexpr (std::is_same_v<Dialog, MRCopyrightDialog>)
        dialog.licenceViewer.setLookAndFeel (&dialog.viewerLookAndFeel);

    if (editor != nullptr)
        dialog.centreAroundComponent (editor, dialog.getWidth(), dialog.getHeight());

    dialog.enterModalState (true, nullptr, deleteWhenDismissed);
    dialog.toFront (true);
}

// Escape, Return and a close request from the window frame, through the peer.
inline void sendKeysAndCloseRequest (juce::Component& window)
{
    if (auto* peer = window.getPeer())
    {
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        peer->handleUserClosingWindow();
    }
}

// Counts how often a component is deleted.
struct DeletionCounter : public juce::ComponentListener
{
    int deletions = 0;
    void componentBeingDeleted (juce::Component&) override { ++deletions; }
};
} // namespace widget_test
