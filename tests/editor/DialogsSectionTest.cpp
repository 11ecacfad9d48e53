// The dialogs section: a raised request opens its dialog at the next tick,
// centred on the window, modal, on top and at the window's scale; the
// dialogs' buttons lower the request and the section then closes them; the
// open dialog comes back with a new window; and whoever ends a dialog's modal
// state, it is deleted exactly once.
#include "MenuTestSupport.h"
#include "OpenEditorTest.h"
#include "ScaledMouse.h"
#include "WidgetTestSupport.h"

#include "editor/dialogs/DialogsSection.h"
#include "editor/dialogs/MRCopyrightDialog.h"
#include "editor/dialogs/MRSavePresetDialog.h"
#include "editor/infobar/SettingsMenu.h"

namespace
{
using namespace windowtest;

struct DeletionCounter : public juce::ComponentListener
{
    void componentBeingDeleted (juce::Component&) override { ++deletions; }
    int deletions = 0;
};

class DialogsSectionTest : public OpenEditorTest
{
protected:
    void SetUp() override
    {
        OpenEditorTest::SetUp();
        showWindow();
    }

    void reopenWindow()
    {
        window.reset();
        h->close();
        h->open();
        ASSERT_TRUE (h->skipStartUp());
        showWindow();
    }

    DialogsSection& section() const { return *h->screen().dialogsSection; }

    void chooseFromMenu (const juce::String& text) const
    {
        ASSERT_TRUE (menutest::choose (infobar().settingsMenu->buildMenu(), { text }));
    }

    bool licenceOpen() const { return pumpUntil ([this] { return section().licenceDialog != nullptr; }, 2000); }
    bool saveOpen() const { return pumpUntil ([this] { return section().savePresetDialog != nullptr; }, 2000); }
    bool licenceClosed() const { return pumpUntil ([this] { return section().licenceDialog == nullptr; }, 2000); }
    bool saveClosed() const { return pumpUntil ([this] { return section().savePresetDialog == nullptr; }, 2000); }

    // Checks that the dialog shows as the user should see it and keeps a
    // picture of it.
    void expectPresentedOverTheWindow (MRDialogWindow& dialog, float scale, const juce::String& pictureName) const
    {
        EXPECT_TRUE (dialog.isShowing());
        EXPECT_TRUE (dialog.isCurrentlyModal());
        EXPECT_TRUE (dialog.isAlwaysOnTop());
        EXPECT_EQ (dialog.getWidth(), 500);
        EXPECT_FLOAT_EQ (dialog.getDesktopScaleFactor(), scale);
        EXPECT_EQ (&dialog.getLookAndFeel(), &dialog.customLookAndFeel);

        const auto dialogOnScreen = dialog.getScreenBounds().toFloat();
        const auto editorOnScreen = h->editor->getScreenBounds().toFloat();
        EXPECT_NEAR (dialogOnScreen.getCentreX(), editorOnScreen.getCentreX(), 2.0f * scale) << "centred on the window";
        EXPECT_NEAR (dialogOnScreen.getCentreY(), editorOnScreen.getCentreY(), 2.0f * scale);

        if (auto* peer = dialog.getPeer())
            EXPECT_EQ (peer->getBounds().getWidth(), juce::roundToInt (500 * scale)) << "drawn at the window's scale";
        else
            ADD_FAILURE() << "the dialog has no window";

        pump (50);
        saveDialogPicture (dialog, scale, pictureName);
    }

    // The dialog as drawn on the display, at its own scale.
    static void saveDialogPicture (juce::Component& dialog, float scale, const juce::String& name)
    {
        savePng (dialog.createComponentSnapshot (dialog.getLocalBounds(), true, scale).convertedToFormat (juce::Image::ARGB), name);
    }

    // Types the text into the save dialog's name field through its window,
    // as keys.
    void typeName (MRSavePresetDialog& dialog, const juce::String& text)
    {
        auto* field = dialog.getNameInput();
        ASSERT_NE (field, nullptr);
        scaledmouse::click (dialog, *field);
        ASSERT_TRUE (pumpUntil ([field] { return field->getCurrentTextEditor() != nullptr; }, 2000));
        auto* textEditor = field->getCurrentTextEditor();
        textEditor->grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([textEditor] { return textEditor->hasKeyboardFocus (true); }, 2000));

        for (auto c : text)
            ASSERT_TRUE (dialog.getPeer()->handleKeyPress (juce::KeyPress ((int) c, 0, c)));

        ASSERT_EQ (textEditor->getText(), text);

        // The field reports each edit through a posted message.
        ASSERT_TRUE (pumpUntil ([&] { return dialog.getEnteredName() == text; }, 2000));
    }

};

void setWindowScale (PluginProcessorEditor& editor, float scale)
{
    editor.scalingManager.setScale (scale);
    editor.setSize (editor.scalingManager.getScaledWidth(), editor.scalingManager.getScaledHeight());
}

TEST_F (DialogsSectionTest, SectionIsAnInvisiblePixelInFrontOfTheScreen)
{
    auto& screen = h->screen();
    EXPECT_EQ (section().getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
    EXPECT_EQ (screen.getChildComponent (screen.getNumChildComponents() - 1), &section());
    EXPECT_EQ (section().licenceDialog, nullptr);
    EXPECT_EQ (section().savePresetDialog, nullptr);

    // It leaves no mark on the window: the corner pixel it covers is drawn
    // like its neighbours, and clicks there reach what lies below.
    pump (50);
    const auto picture = snapshot (*h->editor);
    EXPECT_EQ (picture.getPixelAt (0, 0).getARGB(), picture.getPixelAt (2, 0).getARGB());
    EXPECT_EQ (picture.getPixelAt (0, 0).getAlpha(), 0xFF);
    EXPECT_FALSE (section().isOpaque());
    EXPECT_NE (h->editor->getComponentAt (0, 0), &section());

    // A state change alone only brings the counter copy up to date.
    h->processor.stateCounter = h->processor.stateCounter.load() + 3;
    EXPECT_TRUE (pumpUntil ([&] { return section().lastStateCounter == h->processor.stateCounter.load(); }));
    EXPECT_EQ (section().licenceDialog, nullptr);
    EXPECT_EQ (section().savePresetDialog, nullptr);
}

TEST_F (DialogsSectionTest, LicenceOpensCentredModalAtTheWindowsScaleAndOkClosesIt)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        setWindowScale (*h->editor, scale);
        pump (50);

        chooseFromMenu ("View Licence Agreement");
        ASSERT_TRUE (licenceOpen());
        auto& dialog = *section().licenceDialog;
        expectPresentedOverTheWindow (dialog, scale, "dialog-licence-" + juce::String (scale, 1));
        EXPECT_EQ (&dialog.licenceViewer.getLookAndFeel(), &dialog.viewerLookAndFeel);

        ASSERT_NE (dialog.getOkButton(), nullptr);
        scaledmouse::click (dialog, *dialog.getOkButton());
        EXPECT_FALSE (h->processor.shouldShowCopyrightDialog.load());
        EXPECT_TRUE (licenceClosed());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }
}

TEST_F (DialogsSectionTest, SaveSavesExactlyTheTypedNameThroughTheEditor)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        setWindowScale (*h->editor, scale);
        pump (50);

        chooseFromMenu ("Save Preset");
        ASSERT_TRUE (saveOpen());
        auto& dialog = *section().savePresetDialog;
        expectPresentedOverTheWindow (dialog, scale, "dialog-save-preset-" + juce::String (scale, 1));

        // The editor's save cleans the name: what arrives there is the text as
        // typed, inner and outer blanks and all.
        const juce::String typed = scale == 1.0f ? " Long Tape?Stop " : "Brake";
        typeName (dialog, typed);
        EXPECT_EQ (dialog.getEnteredName(), typed);

        if (scale == 1.0f)
            saveDialogPicture (dialog, scale, "dialog-save-preset-typed");

        const int counter = h->processor.stateCounter.load();
        scaledmouse::click (dialog, *dialog.getSaveButton());
        EXPECT_FALSE (h->processor.shouldShowSavePresetDialog.load());

        const juce::String saved = PresetManager::sanitiseName (typed);
        EXPECT_TRUE (h->editor->presetManager->getPresetNames (PresetFolder::User).contains (saved));
        EXPECT_EQ (h->processor.preset.presetName.get(), saved);
        EXPECT_EQ (h->processor.stateCounter.load(), counter + 2);
        EXPECT_TRUE (saveClosed());
    }
}

TEST_F (DialogsSectionTest, CancelAndAnEmptySaveWriteNothing)
{
    const auto userPresets = [&] { return h->editor->presetManager->getPresetNames (PresetFolder::User); };
    ASSERT_TRUE (userPresets().isEmpty());

    chooseFromMenu ("Save Preset");
    ASSERT_TRUE (saveOpen());
    typeName (*section().savePresetDialog, "Not This One");
    scaledmouse::click (*section().savePresetDialog, *section().savePresetDialog->getCancelButton());
    EXPECT_FALSE (h->processor.shouldShowSavePresetDialog.load());
    EXPECT_TRUE (saveClosed());
    EXPECT_TRUE (userPresets().isEmpty());

    // A new dialog starts empty; Save with nothing typed closes it, saving
    // nothing.
    chooseFromMenu ("Save Preset");
    ASSERT_TRUE (saveOpen());
    EXPECT_EQ (section().savePresetDialog->getEnteredName(), "");
    EXPECT_EQ (section().savePresetDialog->getNameInput()->getText(), "");
    scaledmouse::click (*section().savePresetDialog, *section().savePresetDialog->getSaveButton());
    EXPECT_TRUE (saveClosed());
    EXPECT_TRUE (userPresets().isEmpty());
    EXPECT_EQ (h->processor.preset.presetName.get(), "Default Preset");
}

// Save takes the text the name field shows when it is clicked: Escape puts
// the field's last committed text back, and losing the focus without a click
// (Tab, another window) keeps what was typed.
TEST_F (DialogsSectionTest, SaveTakesTheNameTheFieldShows)
{
    enum class Then { escape, tab, otherWindow };

    struct Case
    {
        const char* what;
        const char* committed; // typed and confirmed with Return first
        const char* typed;
        Then then;
        const char* saved;
    };

    const Case cases[] = {
        { "Escape after a committed name", "Kept", "Dropped", Then::escape, "Kept" },
        { "Escape before anything was committed", "", "Dropped", Then::escape, "" },
        { "Tab", "", "Tabbed Away", Then::tab, "Tabbed Away" },
        { "Another window takes the focus", "Kept", "Elsewhere", Then::otherWindow, "Elsewhere" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        chooseFromMenu ("Save Preset");
        ASSERT_TRUE (saveOpen());
        auto& dialog = *section().savePresetDialog;
        auto& field = *dialog.getNameInput();
        const auto press = [&dialog] (const juce::KeyPress& key) { (void) dialog.getPeer()->handleKeyPress (key); };

        if (juce::String (c.committed).isNotEmpty())
        {
            typeName (dialog, c.committed);
            press (juce::KeyPress (juce::KeyPress::returnKey));
            ASSERT_TRUE (pumpUntil ([&] { return field.getCurrentTextEditor() == nullptr; }));
        }

        // The editor opens with the whole text selected: typing replaces it.
        typeName (dialog, c.typed);

        switch (c.then)
        {
            case Then::escape:
                press (juce::KeyPress (juce::KeyPress::escapeKey));
                ASSERT_TRUE (pumpUntil ([&] { return field.getCurrentTextEditor() == nullptr; }));
                break;

            case Then::tab:
                press (juce::KeyPress (juce::KeyPress::tabKey));
                pump (100);
                break;

            case Then::otherWindow:
                // What the window system reports when another window takes
                // the keyboard focus.
                ASSERT_TRUE (field.hasKeyboardFocus (true));
                dialog.getPeer()->handleFocusLoss();
                ASSERT_FALSE (field.hasKeyboardFocus (true));
                pump (100);
                break;
        }

        EXPECT_EQ (field.getText (true), c.saved) << "what the field shows";

        scaledmouse::click (dialog, *dialog.getSaveButton());
        EXPECT_TRUE (saveClosed());

        const juce::String expected (c.saved);
        const auto userPresets = h->editor->presetManager->getPresetNames (PresetFolder::User);

        if (expected.isEmpty())
        {
            EXPECT_TRUE (userPresets.isEmpty()) << userPresets.joinIntoString (", ");
        }
        else
        {
            EXPECT_EQ (h->processor.preset.presetName.get(), expected);
            EXPECT_EQ (userPresets, juce::StringArray (expected));
        }

        for (const auto& file : h->editor->presetManager->getUserFolder().findChildFiles (juce::File::findFiles, false))
            ASSERT_TRUE (file.deleteFile());
    }
}

TEST_F (DialogsSectionTest, BothRequestsAtOnceOpenTheLicenceFirst)
{
    h->processor.shouldShowCopyrightDialog = true;
    h->processor.shouldShowSavePresetDialog = true;
    ASSERT_TRUE (pumpUntil ([&] { return section().licenceDialog != nullptr && section().savePresetDialog != nullptr; }));

    auto* modal = juce::ModalComponentManager::getInstance();
    EXPECT_EQ (modal->getNumModalComponents(), 2);
    EXPECT_EQ (modal->getModalComponent (0), section().savePresetDialog.get()) << "opened second, so in front";

    // Closing the front one leaves the other open and modal.
    h->processor.shouldShowSavePresetDialog = false;
    EXPECT_TRUE (saveClosed());
    pump (50);
    ASSERT_NE (section().licenceDialog, nullptr);
    EXPECT_TRUE (section().licenceDialog->isCurrentlyModal());
}

TEST_F (DialogsSectionTest, DialogOpenWhenTheWindowClosesComesBackWithTheNextWindow)
{
    chooseFromMenu ("Save Preset");
    ASSERT_TRUE (saveOpen());
    typeName (*section().savePresetDialog, "Half typed");

    juce::Component::SafePointer<juce::Component> oldDialog (section().savePresetDialog.get());
    reopenWindow();
    EXPECT_EQ (oldDialog, nullptr) << "closed with the window";
    EXPECT_TRUE (h->processor.shouldShowSavePresetDialog.load()) << "the request outlives the window";

    ASSERT_TRUE (saveOpen());
    auto& dialog = *section().savePresetDialog;
    EXPECT_TRUE (dialog.isCurrentlyModal());
    EXPECT_EQ (dialog.getNameInput()->getText(), "") << "a fresh dialog, not the old text";

    chooseFromMenu ("View Licence Agreement");
    ASSERT_TRUE (licenceOpen());
    reopenWindow();
    EXPECT_TRUE (licenceOpen());
    EXPECT_TRUE (saveOpen());
}

// The framework may end a modal state by itself. The section owns the
// dialog, so the framework never deletes it: the dialog counts as dismissed,
// its request falls, and the section deletes it, once.
TEST_F (DialogsSectionTest, EveryWayOfEndingADialogDeletesItExactlyOnce)
{
    enum class Ending { sectionCloses, frameworkCancelsAll, dialogHidden, windowCloses };

    for (const auto ending : { Ending::sectionCloses, Ending::frameworkCancelsAll, Ending::dialogHidden, Ending::windowCloses })
    {
        for (const bool licence : { true, false })
        {
            SCOPED_TRACE (juce::String ((int) ending) + (licence ? " licence" : " save preset"));
            auto& request = licence ? h->processor.shouldShowCopyrightDialog : h->processor.shouldShowSavePresetDialog;
            request = true;
            ASSERT_TRUE (licence ? licenceOpen() : saveOpen());

            juce::Component* dialog = licence ? (juce::Component*) section().licenceDialog.get()
                                              : (juce::Component*) section().savePresetDialog.get();
            DeletionCounter counter;
            dialog->addComponentListener (&counter);

            switch (ending)
            {
                case Ending::sectionCloses:       request = false; break;
                case Ending::frameworkCancelsAll: juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); break;
                case Ending::dialogHidden:        dialog->setVisible (false); break;
                case Ending::windowCloses:        reopenWindow(); break;
            }

            pump (200);
            EXPECT_EQ (counter.deletions, 1);

            if (ending == Ending::windowCloses)
            {
                EXPECT_TRUE (request.load());
                EXPECT_TRUE (licence ? licenceOpen() : saveOpen()) << "opened again by the new window";
                request = false;
            }
            else
            {
                EXPECT_FALSE (request.load());
            }

            EXPECT_TRUE (licence ? licenceClosed() : saveClosed());
            pump (50);
            EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

            // The next request opens a new dialog that stays open: nothing
            // left over from the old one closes it.
            request = true;
            ASSERT_TRUE (licence ? licenceOpen() : saveOpen());
            pump (200);
            EXPECT_TRUE (request.load());
            EXPECT_NE (licence ? (juce::Component*) section().licenceDialog.get() : (juce::Component*) section().savePresetDialog.get(),
                       nullptr);
            request = false;
            ASSERT_TRUE (licence ? licenceClosed() : saveClosed());
        }
    }
}

// Outside an editor the section still opens the dialog, just not centred on
// anything.
TEST_F (DialogsSectionTest, WithoutAnEditorAboveItTheDialogStillOpens)
{
    DialogsSection loose (*h->editor);
    ASSERT_EQ (loose.findParentComponentOfClass<juce::AudioProcessorEditor>(), nullptr);

    // The window's own section opens one as well; only the loose one is
    // looked at here.
    h->processor.shouldShowCopyrightDialog = true;
    ASSERT_TRUE (pumpUntil ([&] { return loose.licenceDialog != nullptr; }));
    EXPECT_TRUE (loose.licenceDialog->isCurrentlyModal());
    h->processor.shouldShowCopyrightDialog = false;
    EXPECT_TRUE (pumpUntil ([&] { return loose.licenceDialog == nullptr; }));
}
} // namespace
