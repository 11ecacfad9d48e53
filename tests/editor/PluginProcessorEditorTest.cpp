// The editor's own work: the window size from the stored scale, undoable
// mode and fade edits, preset loading, stepping and saving on real files,
// and the time-taken text.
#include "WindowTestSupport.h"

#include "processor/presets/FactoryPresets.h"
#include "processor/state/StateTree.h"
#include "support/StateChangeCounter.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
using namespace windowtest;

using EditorTest = FreshUserFilesTest;

// Catches the change details the host is sent.
struct HostListener : juce::AudioProcessorListener
{
    // Required by the listener interface but left empty, so parameter changes never reach the
    // tally; only the state-change notices below are counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Only notices flagged as non-parameter state changes are counted. The mode test below
        // expects the mode edit to arrive with this flag too, since it counts three notices for
        // one mode and two fadeout edits.
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }

    // Starts at zero per listener and is compared against exact counts, so attach the listener
    // before the edits it should see.
    int stateChanges = 0;
};

// The editor is made through the processor's own factory call and checked to be the plugin window,
// whose one child is its interface and whose size is fixed.
TEST_F (EditorTest, CreateEditorGivesThePluginWindow)
{
    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    // A fatal check, so the static_cast on the next lines only runs on a real
    // PluginProcessorEditor.
    ASSERT_NE (dynamic_cast<PluginProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getNumChildComponents(), 1);
    EXPECT_EQ (editor->getChildComponent (0), static_cast<PluginProcessorEditor*> (editor.get())->pluginInterface.get());
    EXPECT_FALSE (editor->isResizable());

    // Tells the processor its editor is going before the unique_ptr destroys it. The editor,
    // declared after the processor, is destroyed first at scope end, so without this the processor
    // would still point at it.
    processor.editorBeingDeleted (editor.get());
}

TEST_F (EditorTest, NoStoredScaleOpensAtBaseSizeAndStoresIt)
{
    EditorHarness h;

    // With nothing stored the window opens at the base size of 742 by 446, which scale 1.0 leaves
    // unchanged.
    EXPECT_EQ (h.editor->getWidth(), 742);
    EXPECT_EQ (h.editor->getHeight(), 446);
    EXPECT_EQ (h.editor->scalingManager.scale, 1.0f);
    // The default is written back, in the same text form juce::String gives a float, so the next
    // opening finds a stored value.
    EXPECT_EQ (storedScaleText(), juce::String (1.0f));
    EXPECT_EQ (h.interface().getBounds(), h.editor->getLocalBounds());
}

TEST_F (EditorTest, StoredLargeScaleOpensLargeWithoutWriting)
{
    // A valid stored value of 1.5; the file contents are snapshotted after it is written so any
    // rewrite by the editor would show.
    storeScaleText ("1.5");
    const auto before = settingsFile().loadFileAsString();

    EditorHarness h;

    // 742 × 1.5 = 1113 and 446 × 1.5 = 669, both whole, so no truncation is involved here.
    EXPECT_EQ (h.editor->getWidth(), 1113);
    EXPECT_EQ (h.editor->getHeight(), 669);
    EXPECT_EQ (h.editor->scalingManager.scale, 1.5f);
    // A usable stored scale is read but not rewritten: the file must match byte for byte.
    EXPECT_EQ (settingsFile().loadFileAsString(), before);
}

// An edited settings file can hold anything; a value that cannot size a
// window opens it at 1.0, and the file is put right.
TEST_F (EditorTest, UnusableStoredScaleOpensAtBaseSize)
{
    // Covers zero, non-numbers, negatives, NaN, both infinities, a value too large for any window,
    // one that overflows a float, one too small to be usable, and blanks. Each is written fresh
    // before its harness, so an earlier iteration's repair never carries over.
    for (const char* text : { "0", "abc", "-1", "nan", "inf", "-inf", "1e30", "1e99999999999", "0.0001", "   " })
    {
        SCOPED_TRACE (text);
        storeScaleText (text);

        EditorHarness h;

        EXPECT_EQ (h.editor->scalingManager.scale, 1.0f);
        EXPECT_EQ (h.editor->getWidth(), 742);
        EXPECT_EQ (h.editor->getHeight(), 446);
        // The unusable text has been replaced by the default in the settings file.
        EXPECT_EQ (storedScaleText(), juce::String (1.0f));
    }
}

TEST_F (EditorTest, ScaledSizesTruncate)
{
    // scaledLength is static, so it is checked without opening a window.
    EXPECT_EQ (ScalingManager::scaledLength (742, 1.5f), 1113);
    EXPECT_EQ (ScalingManager::scaledLength (446, 1.5f), 669);
    // 742 × 1.25 = 927.5 gives 927, not 928: the fractional part is dropped rather than rounded.
    EXPECT_EQ (ScalingManager::scaledLength (742, 1.25f), 927); // 927.5
    EXPECT_EQ (ScalingManager::scaledLength (446, 1.0f), 446);
}

TEST_F (EditorTest, SetScaleStoresWithoutResizing)
{
    EditorHarness h;

    // Changing the scale only stores it; the open window keeps its size until the editor is made
    // again.
    h.editor->scalingManager.setScale (1.5f);

    EXPECT_EQ (storedScaleText(), juce::String (1.5f));
    EXPECT_EQ (h.editor->getWidth(), 742);

    // A second harness in the same fixture reads the same settings file, so it opens at 1113 wide
    // from the stored 1.5.
    EditorHarness reopened;
    EXPECT_EQ (reopened.editor->getWidth(), 1113);
}

TEST_F (EditorTest, ModeAndFadeEditsAreOneUndoStepEach)
{
    EditorHarness h;
    auto& p = h.processor;
    HostListener host;
    p.addListener (&host);

    // Snapshot taken after the harness is built, so only the three edits below are counted.
    const int counter = p.stateCounter.load();

    h.editor->setMode (2);
    EXPECT_EQ (p.modeParameter->get(), 2);
    // The mode is a parameter, so a mode edit is undoable but does not mark the preset modified.
    EXPECT_FALSE (p.preset.isPresetDirty.load()) << "a mode change leaves the preset clean";

    h.editor->setFadeout (true); // the flag is already on: still a step of its own
    EXPECT_TRUE (p.fadeout.shouldFadeOut.load());
    EXPECT_TRUE (p.preset.isPresetDirty.load());

    h.editor->setFadeout (false);
    EXPECT_FALSE (p.fadeout.shouldFadeOut.load());

    // One count per edit, three in all, matched by three host notices.
    EXPECT_EQ (p.stateCounter.load(), counter + 3);
    EXPECT_EQ (host.stateChanges, 3);
    EXPECT_EQ (h.editor->undoManager.getUndoDescription(), "Fadeout Change");

    // Undoing the last edit (fadeout off) brings the flag back on.
    ASSERT_TRUE (h.editor->undoManager.undo());
    EXPECT_TRUE (p.fadeout.shouldFadeOut.load());
    ASSERT_TRUE (h.editor->undoManager.undo());
    // Undoing the redundant "on" edit leaves it on, since it was already on before that edit.
    EXPECT_TRUE (p.fadeout.shouldFadeOut.load());
    EXPECT_EQ (h.editor->undoManager.getUndoDescription(), "Stallout Mode Change");
    ASSERT_TRUE (h.editor->undoManager.undo());
    // The starting mode is 1; undoing the mode step restores it.
    EXPECT_EQ (p.modeParameter->get(), 1);
    // The modified flag returns to clean because each undo step restores the flag as it was before
    // that step.
    EXPECT_FALSE (p.preset.isPresetDirty.load());
    EXPECT_FALSE (h.editor->undoManager.canUndo());

    // A new edit after undoing drops the redo steps.
    h.editor->setFadeout (false);
    EXPECT_FALSE (h.editor->undoManager.canRedo());

    // Detached before the listener goes out of scope. It is declared after the harness and
    // destroyed first, so the processor must not keep its address.
    p.removeListener (&host);
}

TEST_F (EditorTest, InfoTextIsSetAndCleared)
{
    EditorHarness h;
    EXPECT_EQ (h.editor->infoText, "");

    h.editor->setInfoText ("hover help");
    EXPECT_EQ (h.editor->infoText, "hover help");

    // With no pending notice, clearing empties the text; a failed save's notice behaves
    // differently, as a later test shows.
    h.editor->clearInfoText();
    EXPECT_EQ (h.editor->infoText, "");
}

TEST_F (EditorTest, TimeTakenText)
{
    struct Case
    {
        int mode;
        double rate;
        float endX;
        const char* expected;
    };

    // The time depends only on the end point and the mode, not on the rate: 50 gives 5000.0 ms at
    // both 44100 and 48000, and 33.3 gives 3330.0 ms, shown as 3.33 seconds. Mode 1 reads
    // "stallout" and mode 2 reads "spinup".
    const Case cases[] = {
        { 1, 44100.0, 50.0f, "Time taken to stallout will be 5000.0 ms (5.00 seconds)." },
        { 1, 48000.0, 50.0f, "Time taken to stallout will be 5000.0 ms (5.00 seconds)." },
        { 2, 96000.0, 100.0f, "Time taken to spinup will be 10000.0 ms (10.00 seconds)." },
        { 1, 44100.0, 0.0f, "Time taken to stallout will be 0.0 ms (0.00 seconds)." },
        { 2, 44100.0, 33.3f, "Time taken to spinup will be 3330.0 ms (3.33 seconds)." },
    };

    EditorHarness h;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // Gives the processor the case's sample rate before the text is built.
        h.prepare (c.rate);
        // The mode is set through the host path, mapping the mode number onto the parameter's 0 to
        // 1 range.
        h.processor.modeParameter->setValueNotifyingHost (h.processor.modeParameter->convertTo0to1 ((float) c.mode));

        h.editor->showTimeTaken (c.endX);
        EXPECT_EQ (h.editor->infoText, c.expected);
    }

    // Before the processor knows a rate, the text stays as it was.
    h.editor->setInfoText ("unchanged");
    // A zero rate is taken as not yet known, and showTimeTaken then leaves the text alone.
    h.processor.sampleRate = 0.0f;
    h.editor->showTimeTaken (50.0f);
    EXPECT_EQ (h.editor->infoText, "unchanged");
}

TEST_F (EditorTest, FactoryPresetsAreInstalledAndNeverOverwritten)
{
    // The factory list is indexed at 1 and 2 below, so it must hold at least three presets.
    const auto factory = getFactoryPresets();

    {
        // Making the editor installs every factory preset into the default folder.
        EditorHarness h;
        for (const auto& preset : factory)
            EXPECT_TRUE (h.editor->presetManager->getPresetFile (preset.name, PresetFolder::Default).existsAsFile()) << preset.name;
    }

    // A separate manager over the same root and extension, so the files are changed without going
    // through any editor.
    PresetManager presets (getPresetRootFolder(), presetFileExtension());
    const auto missing = presets.getPresetFile (factory[1].name, PresetFolder::Default);
    const auto edited = presets.getPresetFile (factory[2].name, PresetFolder::Default);
    // One factory file is removed and another overwritten. On the next opening the removed one
    // comes back, while the edited one keeps its contents.
    ASSERT_TRUE (missing.deleteFile());
    ASSERT_TRUE (edited.replaceWithText ("<edited/>"));

    EditorHarness reopened;
    EXPECT_TRUE (missing.existsAsFile());
    EXPECT_EQ (edited.loadFileAsString(), "<edited/>");
}

// Preset work on real files in the scratch HOME.
class EditorPresetTest : public EditorTest
{
protected:
    // The harness is built after the base fixture's setup, so it sees the fresh user files that
    // fixture prepares.
    void SetUp() override
    {
        EditorTest::SetUp();
        h = std::make_unique<EditorHarness>();
    }

    // The harness is destroyed before the base teardown runs, the reverse of setup.
    void TearDown() override
    {
        h.reset();
        EditorTest::TearDown();
    }

    PluginProcessor& processor() { return h->processor; }
    PluginProcessorEditor& editor() { return *h->editor; }
    // The editor's own preset manager, so files written through it appear in the lists the editor
    // steps through.
    PresetManager& presets() { return *h->editor->presetManager; }

    // A user preset whose curve ends at `endX`, so that loading it shows.
    void writeUserPreset (const juce::String& name, float endX)
    {
        // The default curve with only its end point changed, saved to the user folder with a
        // default fadeout. A failed ASSERT here returns only from this helper, though gtest still
        // records the failure.
        auto curve = Model::defaultCurve();
        curve.endPointX = endX;
        ASSERT_TRUE (presets().savePreset (name, createFactoryPresetState (name, curve, Model::Fadeout {}), PresetFolder::User).wasOk());
    }

    // The end point of the curve the processor last posted to its mailbox, which shows whether a
    // load reached the live state.
    float liveEndX() { return processor().curveMailbox.takeLatest().endPointX; }

    // Every setFadeout call is its own undo step and marks the preset modified, even when the flag
    // does not change.
    void makeUndoStep() { editor().setFadeout (false); }

    std::unique_ptr<EditorHarness> h;
};

TEST_F (EditorPresetTest, LoadingAPresetAppliesItAndClearsTheHistory)
{
    writeUserPreset ("Slow", 40.0f);
    // Leaves one undo step and a cleared fadeout flag, so the load's effect on both can be seen.
    makeUndoStep();
    const int counter = processor().stateCounter.load();

    editor().loadPreset ("Slow");

    EXPECT_EQ (liveEndX(), 40.0f);
    EXPECT_EQ (processor().preset.presetName.get(), "Slow");
    EXPECT_FALSE (processor().preset.isPresetDirty.load());
    // The saved preset carries a default fadeout, which turns the flag back on after the edit had
    // cleared it.
    EXPECT_TRUE (processor().fadeout.shouldFadeOut.load());
    EXPECT_FALSE (editor().undoManager.canUndo());
    // A successful load adds exactly two to the state counter.
    EXPECT_EQ (processor().stateCounter.load(), counter + 2);
}

TEST_F (EditorPresetTest, LoadingAMissingPresetChangesNothing)
{
    makeUndoStep();
    const int counter = processor().stateCounter.load();

    editor().loadPreset ("Nowhere");

    EXPECT_TRUE (editor().undoManager.canUndo());
    EXPECT_EQ (processor().stateCounter.load(), counter);
    // "Default Preset" is the name a fresh processor starts with, and it is kept.
    EXPECT_EQ (processor().preset.presetName.get(), "Default Preset");
}

// A file that reads but holds no usable state loads as little as one that
// does not read: the state, the history and the count stay as they were, and
// the notice names the preset.
TEST_F (EditorPresetTest, LoadingAFileWithoutAUsableStateChangesNothing)
{
    auto partial = createFactoryPresetState ("Partial", Model::defaultCurve(), Model::Fadeout {});
    // Drops the parameter state, leaving a file that parses as a tree but cannot restore the
    // plugin.
    partial.removeChild (partial.getChildWithName (StateIds::parameterState), nullptr);
    ASSERT_TRUE (presets().savePreset ("Partial", partial, PresetFolder::User).wasOk());

    makeUndoStep();
    const int counter = processor().stateCounter.load();

    editor().loadPreset ("Partial");

    EXPECT_TRUE (editor().undoManager.canUndo());
    EXPECT_EQ (processor().stateCounter.load(), counter);
    EXPECT_EQ (processor().preset.presetName.get(), "Default Preset");
    // Still off from the edit above, so no part of the partial file was applied.
    EXPECT_FALSE (processor().fadeout.shouldFadeOut.load());
    EXPECT_EQ (editor().infoText, "The preset \"Partial\" could not be loaded.");
}

TEST_F (EditorPresetTest, SteppingWrapsThroughDefaultsThenUserPresets)
{
    writeUserPreset ("Alpha", 10.0f);
    writeUserPreset ("Beta", 20.0f);

    // Default presets come first, then user presets.
    const juce::StringArray expected { "Default Preset", "Classic Vinyl Stallout", "LA Stopover", "Rio Sunset",
                                       "Toronto Outro", "Alpha", "Beta" };
    ASSERT_EQ (presets().getAllPresetNames(), expected);

    juce::StringArray forwards, backwards;

    // Starting from "Default Preset", seven steps forward visit the other six and then wrap back
    // to the first.
    for (int i = 0; i < expected.size(); ++i)
    {
        editor().loadNextPreset();
        forwards.add (processor().preset.presetName.get());
    }

    // Seven steps back from "Default Preset" start at the last entry, "Beta".
    for (int i = 0; i < expected.size(); ++i)
    {
        editor().loadPreviousPreset();
        backwards.add (processor().preset.presetName.get());
    }

    EXPECT_EQ (forwards, juce::StringArray ({ "Classic Vinyl Stallout", "LA Stopover", "Rio Sunset", "Toronto Outro",
                                              "Alpha", "Beta", "Default Preset" }));
    EXPECT_EQ (backwards, juce::StringArray ({ "Beta", "Alpha", "Toronto Outro", "Rio Sunset", "LA Stopover",
                                               "Classic Vinyl Stallout", "Default Preset" }));
    // The last load was "Default Preset", whose curve ends at 100.
    EXPECT_EQ (liveEndX(), 100.0f);
}

TEST_F (EditorPresetTest, SteppingFromAModifiedPresetUsesItsName)
{
    writeUserPreset ("Alpha", 10.0f);
    editor().loadPreset ("Alpha");
    makeUndoStep();
    ASSERT_TRUE (processor().preset.isPresetDirty.load());

    // The modified preset is still found by its name.
    editor().loadNextPreset(); // Alpha is last: wraps round

    EXPECT_EQ (processor().preset.presetName.get(), "Default Preset");
}

TEST_F (EditorPresetTest, SteppingFromANameNotInTheList)
{
    processor().preset.presetName = "Deleted Meanwhile";
    editor().loadNextPreset();
    // Next from a name that is not listed loads the first entry.
    EXPECT_EQ (processor().preset.presetName.get(), "Default Preset");

    // Three presets in all: previous from an unknown name loads the second.
    for (const auto& name : { "Classic Vinyl Stallout", "LA Stopover" })
        ASSERT_TRUE (presets().getPresetFile (name, PresetFolder::Default).deleteFile());
    // Two default files are deleted so the list holds exactly three names.
    const juce::StringArray three { "Default Preset", "Rio Sunset", "Toronto Outro" };
    ASSERT_EQ (presets().getAllPresetNames(), three);

    processor().preset.presetName = "Deleted Meanwhile";
    editor().loadPreviousPreset();
    // With three names, previous from an unknown name lands on index 1, not on the last name as
    // previous from the first entry would.
    EXPECT_EQ (processor().preset.presetName.get(), "Rio Sunset");
}

TEST_F (EditorPresetTest, SteppingWithASinglePresetReloadsIt)
{
    // Removes every default preset, leaving only the user preset written next.
    ASSERT_TRUE (presets().getDefaultFolder().deleteRecursively());
    writeUserPreset ("Only", 70.0f);

    // Each stepping method is called through a member pointer, so both directions run the same
    // checks.
    for (auto step : { &PluginProcessorEditor::loadNextPreset, &PluginProcessorEditor::loadPreviousPreset })
    {
        editor().loadPreset ("Only");
        makeUndoStep();
        (editor().*step)();

        EXPECT_EQ (processor().preset.presetName.get(), "Only");
        // Stepping onto the same single preset still reloads it and clears the history made just
        // before.
        EXPECT_FALSE (editor().undoManager.canUndo());
    }
}

TEST_F (EditorPresetTest, SteppingWithNoPresetsDoesNothing)
{
    // With the defaults removed and no user files, both lists are empty.
    ASSERT_TRUE (presets().getDefaultFolder().deleteRecursively());
    makeUndoStep();
    const int counter = processor().stateCounter.load();

    editor().loadNextPreset();
    editor().loadPreviousPreset();

    EXPECT_TRUE (editor().undoManager.canUndo());
    // With nothing to step to, neither the history nor the counter changes.
    EXPECT_EQ (processor().stateCounter.load(), counter);
}

TEST_F (EditorPresetTest, SavingCleansTheNameAndNeverOverwrites)
{
    makeUndoStep();
    const int counter = processor().stateCounter.load();
    // Counts host notices only from here on, after the counter snapshot.
    StateChangeCounter host (processor());

    // Surrounding spaces are trimmed and "?" is dropped, leaving "DrumFill".
    editor().savePreset ("  Drum?Fill  ");

    const auto file = presets().getPresetFile ("DrumFill", PresetFolder::User);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor().preset.presetName.get(), "DrumFill");
    EXPECT_FALSE (processor().preset.isPresetDirty.load());
    EXPECT_FALSE (editor().undoManager.canUndo());
    // A save adds two to the counter, clears the history and sends the host one notice.
    EXPECT_EQ (processor().stateCounter.load(), counter + 2);
    EXPECT_EQ (host.count.load(), 1) << "the host marks its project as modified";

    // The file holds the live state under the new, clean name.
    juce::ValueTree stored;
    // Reads the saved file back and digs out the preset tree from the internal state.
    ASSERT_TRUE (presets().loadPreset ("DrumFill", stored).wasOk());
    Model::Preset storedPreset;
    ASSERT_TRUE (presetFromTree (stored.getChildWithName (StateIds::internalState).getChildWithName (StateIds::presetTree), storedPreset));
    EXPECT_EQ (storedPreset.presetName.get(), "DrumFill");
    // The file was written after the name and clean flag were set, so it stores them rather than
    // the old name and the modified flag.
    EXPECT_FALSE (storedPreset.isPresetDirty.load());

    const auto firstContent = file.loadFileAsString();
    // The same typed name again cleans to "DrumFill", which exists, so " 2" is appended and the
    // first file is left untouched.
    editor().savePreset ("Drum?Fill");
    EXPECT_EQ (processor().preset.presetName.get(), "DrumFill 2");
    EXPECT_EQ (host.count.load(), 2);
    EXPECT_TRUE (presets().getPresetFile ("DrumFill 2", PresetFolder::User).existsAsFile());
    EXPECT_EQ (file.loadFileAsString(), firstContent);
}

TEST_F (EditorPresetTest, SavingANameOfNothingDoesNothing)
{
    makeUndoStep();
    const int counter = processor().stateCounter.load();
    StateChangeCounter host (processor());

    // Empty, blank, and names made only of characters a file name drops all clean to nothing.
    for (const char* name : { "", "   ", "?*<>", "  :|  " })
        editor().savePreset (name);

    EXPECT_EQ (host.count.load(), 0);
    EXPECT_TRUE (presets().getPresetNames (PresetFolder::User).isEmpty());
    EXPECT_EQ (processor().preset.presetName.get(), "Default Preset");
    // Still modified from the edit above, with its history and counter unchanged.
    EXPECT_TRUE (processor().preset.isPresetDirty.load());
    EXPECT_TRUE (editor().undoManager.canUndo());
    EXPECT_EQ (processor().stateCounter.load(), counter);
}

// The folder refuses new files for the scope, also when the tests run as
// root: this thread then sets aside its right to override file permissions.
class ScopedReadOnlyFolder
{
public:
    // The read-only result is ignored; refusesNewFiles checks the outcome. Capabilities are read
    // into `saved`, and only CAP_DAC_OVERRIDE is cleared from the effective set. CAP_TO_INDEX
    // picks which of the two 32-bit words holds that bit. If capget or capset fails, nothing is
    // restored later.
    explicit ScopedReadOnlyFolder (const juce::File& f) : folder (f)
    {
        (void) folder.setReadOnly (true);

        if (syscall (SYS_capget, &header, saved) == 0)
        {
            __user_cap_data_struct reduced[2] { saved[0], saved[1] };
            reduced[CAP_TO_INDEX (CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK (CAP_DAC_OVERRIDE);
            haveCapabilities = syscall (SYS_capset, &header, reduced) == 0;
        }
    }

    ~ScopedReadOnlyFolder()
    {
        // The saved capabilities are restored only when the reduced set was applied.
        if (haveCapabilities)
            (void) syscall (SYS_capset, &header, saved);

        (void) folder.setReadOnly (false);
    }

    // Tries to create a file. Any failure counts as refusal. A success deletes the probe at once
    // so the folder stays empty, as the save test's child count of zero needs.
    bool refusesNewFiles() const
    {
        const auto probe = folder.getFullPathName() + "/probe";
        const int fd = ::open (probe.toRawUTF8(), O_CREAT | O_WRONLY, 0644);

        if (fd < 0)
            return true;

        ::close (fd);
        ::unlink (probe.toRawUTF8());
        return false;
    }

private:
    juce::File folder;
    // Version 3 with pid 0 addresses the calling thread, so only this thread's rights change.
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    // Version 3 capability sets span two 32-bit data words.
    __user_cap_data_struct saved[2] {};
    bool haveCapabilities = false;
};

// A save that the file system refuses leaves the live state as it was (name,
// modified flag, undo history, counter) and says why on the information
// line, where it stays until the next hover text replaces it.
TEST_F (EditorPresetTest, AFailedSaveChangesNothingAndSaysWhy)
{
    struct Case
    {
        const char* what;
        juce::String name;
        bool readOnlyFolder;
        const char* notice;
    };

    // Three hundred characters is beyond the usual 255-byte file-name limit, so the write fails
    // with a file-system error, not a cleaning rule.
    const Case cases[] = {
        { "a name too long for a file name", juce::String::repeatedString ("n", 300), false,
          "The preset could not be saved: file name too long." },
        { "a read-only user folder", "Lost", true, "The preset could not be saved: permission denied." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts on a named factory preset with one edit, so the name, the modified flag
        // and the history all have something to lose.
        editor().loadPreset ("Rio Sunset");
        makeUndoStep();
        const int counter = processor().stateCounter.load();
        StateChangeCounter host (processor());

        {
            // The inner scope ends before the checks, so the folder is writable and the
            // capabilities are back in place. A failing ASSERT inside returns from the test, but
            // the destructor still runs as it unwinds.
            std::unique_ptr<ScopedReadOnlyFolder> readOnly;

            if (c.readOnlyFolder)
            {
                readOnly = std::make_unique<ScopedReadOnlyFolder> (presets().getUserFolder());
                ASSERT_TRUE (readOnly->refusesNewFiles());
            }

            editor().savePreset (c.name);
        }

        EXPECT_EQ (processor().preset.presetName.get(), "Rio Sunset");
        EXPECT_TRUE (processor().preset.isPresetDirty.load());
        EXPECT_TRUE (editor().undoManager.canUndo());
        EXPECT_EQ (processor().stateCounter.load(), counter);
        EXPECT_EQ (host.count.load(), 0) << "nothing changed that the host should save";
        // Nothing, not even a partial file, is left in the user folder.
        EXPECT_EQ (presets().getUserFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

        EXPECT_EQ (editor().infoText, c.notice);
        editor().clearInfoText(); // the mouse leaving a control as the dialog closes
        // The notice survives the clear that accompanies the dialog closing; only new hover text
        // followed by a clear removes it.
        EXPECT_EQ (editor().infoText, c.notice);
        editor().setInfoText ("hover help");
        editor().clearInfoText();
        EXPECT_EQ (editor().infoText, "");

        // Undoing the edit brings back the name and flag captured with it.
        ASSERT_TRUE (editor().undoManager.undo());
        EXPECT_EQ (processor().preset.presetName.get(), "Rio Sunset");
        EXPECT_FALSE (processor().preset.isPresetDirty.load());
    }
}

// Whatever the typed name, a saved preset lands directly in the user folder
// under the name the list shows and the window then carries, never under the
// name of a preset that exists in either folder (whatever the case of its
// letters); a name with nothing left to save under, or one the file system
// cannot hold, writes nothing and changes nothing.
TEST_F (EditorPresetTest, SavedNamesLandDirectlyInTheUserFolder)
{
    struct Case
    {
        juce::String typed;
        juce::StringArray existing; // user presets already there
        juce::String saved;         // empty: nothing is written
    };

    // Slashes, control characters, leading dots and trailing dots or spaces are removed, while
    // inner dots stay. Names left empty, or too long for the file system, write nothing. A clash
    // with any existing preset, compared without regard to case, takes the next free number:
    // "BASS" skips "bass" and "Bass 2" to become "BASS 3".
    const Case cases[] = {
        { "Slow Brake", {}, "Slow Brake" },
        { "~tape", {}, "~tape" },
        { "~/tape", {}, "~tape" },
        { "..", {}, "" },
        { " . . . ", {}, "" },
        { "..hidden", {}, "hidden" },
        { "Trailing. . ", {}, "Trailing" },
        { " .Mid. Dots. ", {}, "Mid. Dots" },
        { juce::String ("Line\nBreak\tTab") + juce::String::charToString (0x7f) + juce::String::charToString (0x85), {}, "LineBreakTab" },
        { "\x01\x02", {}, "" },
        { "Rio Sunset", {}, "Rio Sunset 2" },
        { "default preset", {}, "default preset 2" },
        { "bass", { "Bass" }, "bass 2" },
        { "BASS", { "bass", "Bass 2" }, "BASS 3" },
        { juce::String::repeatedString ("n", 300), {}, "" },
    };

    // Lists every file and directory directly in the user folder, sorted with case counted, so
    // stray entries would also show.
    const auto userFiles = [this]
    {
        juce::StringArray names;
        for (const auto& file : presets().getUserFolder().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (file.getFileName());
        names.sort (false);
        return names;
    };

    // Where "~/tape" would land if taken as a path relative to the working directory instead of
    // being cleaned to a name.
    const auto strayTape = juce::File (juce::File::getCurrentWorkingDirectory().getFullPathName() + "/~tape.mspreset");

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("typed: [" + c.typed + "]");
        // Each case starts from an emptied user folder, holding only its listed presets.
        ASSERT_TRUE (presets().getUserFolder().deleteRecursively());

        for (const auto& name : c.existing)
            writeUserPreset (name, 50.0f);

        // Each case starts on the clean default preset with one edit made, so a refused save can
        // be seen to leave all of it in place.
        editor().loadPreset ("Default Preset");
        makeUndoStep();
        const int counter = processor().stateCounter.load();
        auto before = userFiles();

        editor().savePreset (c.typed);

        if (c.saved.isEmpty())
        {
            EXPECT_EQ (userFiles(), before) << userFiles().joinIntoString (", ");
            EXPECT_EQ (processor().preset.presetName.get(), "Default Preset");
            EXPECT_TRUE (processor().preset.isPresetDirty.load());
            EXPECT_TRUE (editor().undoManager.canUndo());
            EXPECT_EQ (processor().stateCounter.load(), counter);
            continue;
        }

        // The file is the listed name plus the ".mspreset" extension, in the user folder itself
        // rather than in any subfolder.
        before.add (c.saved + ".mspreset");
        before.sort (false);
        EXPECT_EQ (userFiles(), before) << userFiles().joinIntoString (", ");
        EXPECT_TRUE (presets().getPresetNames (PresetFolder::User).contains (c.saved));
        EXPECT_EQ (processor().preset.presetName.get(), c.saved);
        EXPECT_FALSE (processor().preset.isPresetDirty.load());

        // It loads back by its listed name.
        editor().loadPreset ("Default Preset");
        editor().loadPreset (c.saved);
        EXPECT_EQ (processor().preset.presetName.get(), c.saved);
    }

    // Checked after all cases; the delete clears it away if a case did write it.
    EXPECT_FALSE (strayTape.exists());
    (void) strayTape.deleteFile();
}

// Next from the first preset visits every preset that loads exactly once and
// then wraps, and Previous goes the same way back: presets saved under the
// factory names, a listed name that sanitising would change ("Deep: Fall"), a
// renamed copy whose stored name is not its file name, and a file that names
// no preset (it takes the name it is listed under). Passed over, each with a
// notice: a damaged file, one that reads but holds no usable state, one far
// larger than any preset, and a named pipe, which is never opened to wait for
// a writer. Every step ends on an unmodified preset, whatever was edited
// before it.
TEST_F (EditorPresetTest, SteppingVisitsEveryLoadablePresetOnceAndWraps)
{
    // Saving each factory name from the user side gives each a " 2" suffix, since those names
    // already exist as defaults.
    for (const auto& factory : getFactoryPresets())
        editor().savePreset (factory.name);

    const auto userFolder = presets().getUserFolder();
    // A failed ASSERT inside the lambda returns only from the lambda.
    const auto writeFile = [&userFolder] (const juce::String& fileName, const juce::String& text)
    {
        ASSERT_TRUE (userFolder.getChildFile (fileName).replaceWithText (text));
    };
    const auto presetState = [] (const juce::String& storedName, float endX)
    {
        auto curve = Model::defaultCurve();
        curve.endPointX = endX;
        return createFactoryPresetState (storedName, curve, Model::Fadeout {});
    };
    const auto presetText = [&presetState] (const juce::String& storedName, float endX)
    {
        return presetState (storedName, endX).createXml()->toString();
    };

    // A complete state whose internal state has no preset tree, so the file names no preset.
    auto nameless = presetState ("Anything", 50.0f);
    auto namelessInternal = nameless.getChildWithName (StateIds::internalState);
    namelessInternal.removeChild (namelessInternal.getChildWithName (StateIds::presetTree), nullptr);

    // The colon would be stripped from a typed name, but a file already listed under it loads
    // under that name.
    writeFile ("Deep: Fall.mspreset", presetText ("Deep: Fall", 30.0f));
    // Truncated XML that cannot be parsed.
    writeFile ("Damaged.mspreset", "<PLUGINSTATE version=\"1\"><Inter");
    // The stored name differs from the file name; loading shows the stored "Name Before Renaming",
    // and the next step still continues to "Rio Sunset 2".
    writeFile ("Renamed Copy.mspreset", presetText ("Name Before Renaming", 40.0f));
    // Parses, but holds only parameter state.
    writeFile ("Wrong.mspreset", R"(<PLUGINSTATE version="1"><ParameterState version="1"/></PLUGINSTATE>)");
    writeFile ("Nameless.mspreset", nameless.createXml()->toString());
    // A name of 1100 KiB makes the file far larger than any preset.
    writeFile ("Oversized.mspreset", presetText (juce::String::repeatedString ("O", 1100 * 1024), 60.0f));
    // mkfifo returns 0 on success; a blocking open of the pipe for reading would wait forever for
    // a writer.
    ASSERT_EQ (::mkfifo (userFolder.getChildFile ("Pipe.mspreset").getFullPathName().toRawUTF8(), 0600), 0);

    // Defaults first, then the twelve user entries in sorted order.
    const juce::StringArray listed { "Default Preset", "Classic Vinyl Stallout", "LA Stopover", "Rio Sunset",
                                     "Toronto Outro", "Classic Vinyl Stallout 2", "Damaged", "Deep: Fall",
                                     "Default Preset 2", "LA Stopover 2", "Nameless", "Oversized", "Pipe",
                                     "Renamed Copy", "Rio Sunset 2", "Toronto Outro 2", "Wrong" };
    ASSERT_EQ (presets().getAllPresetNames(), listed) << presets().getAllPresetNames().joinIntoString (", ");

    // Each step forwards from "Default Preset": the preset shown, and the
    // notice of the last preset passed over on the way.
    const struct { const char* shown; const char* passedOver; } forwards[] = {
        { "Classic Vinyl Stallout", nullptr },
        { "LA Stopover", nullptr },
        { "Rio Sunset", nullptr },
        { "Toronto Outro", nullptr },
        { "Classic Vinyl Stallout 2", nullptr },
        { "Deep: Fall", "Damaged" },
        { "Default Preset 2", nullptr },
        { "LA Stopover 2", nullptr },
        { "Nameless", nullptr },
        { "Name Before Renaming", "Pipe" },
        { "Rio Sunset 2", nullptr },
        { "Toronto Outro 2", nullptr },
        { "Default Preset", "Wrong" },
    };

    editor().loadPreset ("Default Preset");
    juce::StringArray shown;

    for (const auto& step : forwards)
    {
        SCOPED_TRACE (step.shown);
        // Marks the preset modified before each step, so every step must end clean with an empty
        // history.
        editor().setFadeout (true); // marks the preset modified
        editor().loadNextPreset();

        shown.add (processor().preset.presetName.get());
        EXPECT_EQ (processor().preset.presetName.get(), step.shown);
        EXPECT_FALSE (processor().preset.isPresetDirty.load());
        EXPECT_FALSE (editor().undoManager.canUndo());
        // A step that passes over nothing leaves the information line empty.
        EXPECT_EQ (editor().infoText, step.passedOver == nullptr
                                          ? juce::String()
                                          : "The preset \"" + juce::String (step.passedOver) + "\" could not be loaded.");

        // The nameless file is still loaded: its curve ends at 50.
        if (juce::String (step.shown) == "Nameless")
            EXPECT_EQ (liveEndX(), 50.0f);
    }

    // Previous goes back the same way.
    juce::StringArray backwards;
    // The forward list ends on "Default Preset", so previous from it starts at the entry before
    // that one, "Toronto Outro 2", walks down to the first entry and ends back on "Default
    // Preset": thirteen steps.
    backwards.add (shown[shown.size() - 2]);

    for (int i = shown.size() - 3; i >= 0; --i)
        backwards.add (shown[i]);

    backwards.add ("Default Preset");
    juce::StringArray visited;

    for (int i = 0; i < shown.size(); ++i)
    {
        editor().loadPreviousPreset();
        visited.add (processor().preset.presetName.get());
    }

    EXPECT_EQ (visited, backwards) << visited.joinIntoString (", ");
}
} // namespace
