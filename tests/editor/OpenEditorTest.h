#pragma once

// A test that starts with the window open past its start-up, for the parts
// in front of the main screen: the information bar, the settings menu and the
// dialogs. Whatever a test leaves behind (an open popup menu, modifier keys
// set by hand, raised dialog requests) is cleared after it.
#include "MainScreenFixtures.h"

#include "editor/infobar/Infobar.h"

namespace windowtest
{
class OpenEditorTest : public MainScreenTest
{
protected:
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        juce::ModifierKeys::currentModifiers = {};

        if (h != nullptr)
        {
            h->processor.shouldShowCopyrightDialog = false;
            h->processor.shouldShowSavePresetDialog = false;
        }

        window.reset();
        MainScreenTest::TearDown();
    }

    Infobar& infobar() const { return *h->interface().infobar; }

    // Puts the window on the display with its corner at the given place, in
    // front and focused (a popup menu stays open only while the process has
    // the focus).
    void showWindow (juce::Point<int> topLeft = { 300, 200 })
    {
        window.reset();
        h->editor->setTopLeftPosition (topLeft);
        window = std::make_unique<ScopedOnDesktop> (*h->editor);
        h->editor->toFront (true);
        pump (50);
    }

    std::unique_ptr<ScopedOnDesktop> window;
};
} // namespace windowtest
