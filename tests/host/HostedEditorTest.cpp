// The window of the built VST3 bundle, opened the way a host opens it: its
// size follows the stored scale, it can be closed and opened again while
// the audio thread keeps processing, a curve drawn in it with the mouse is
// the curve the plug-in's audio follows, and the host hears of every change
// to the saved state made in it.
#include "HostedPlugin.h"
#include "XTestPointer.h"
#include "support/MessageLoop.h"
#include "support/StateChangeCounter.h"

#include "editor/ScalingManager.h"
#include "editor/dialogs/MRSavePresetDialog.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetManager.h"
#include "processor/state/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace hosted;

class HostedEditor : public HostedStallout
{
protected:
    void SetUp() override
    {
        forgetScale();
        HostedStallout::SetUp();
    }

    void TearDown() override
    {
        HostedStallout::TearDown();
        forgetScale();
    }

    static void forgetScale() { (void) SettingsManager::fileOptions().getDefaultFile().deleteFile(); }

    static void storeScale (const juce::String& text)
    {
        ASSERT_TRUE (SettingsManager().setValue (ScalingManager::settingsKey(), text));
    }

    static void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }
};

TEST_F (HostedEditor, OpensAtTheStoredSize)
{
    struct Case
    {
        const char* stored;
        int width, height;
    };

    for (const auto& c : { Case { nullptr, 742, 446 }, Case { "1.5", 1113, 669 }, Case { "1", 742, 446 }, Case { "abc", 742, 446 } })
    {
        SCOPED_TRACE (c.stored == nullptr ? "nothing stored" : c.stored);

        if (c.stored != nullptr)
            storeScale (c.stored);

        ASSERT_TRUE (plugin->hasEditor());
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        pump (50);

        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);

        editor.reset();
        pump (20);
    }
}

// Shown on the X display, the plug-in's window is embedded in the host's and
// runs its timers on the host's message loop.
TEST_F (HostedEditor, EmbeddedWindowKeepsItsSize)
{
    storeScale ("1.5");

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (1500); // past the plug-in's start-up second: the splash gives way

    EXPECT_EQ (editor->getWidth(), 1113);
    EXPECT_EQ (editor->getHeight(), 669);

    // Closed the way a host closes it: the window goes while still shown.
    editor.reset();
    pump (50);
}

// A host may close and open the window at any time while its audio thread
// runs blocks.
TEST_F (HostedEditor, ReopensWhileBlocksAreProcessed)
{
    plugin->setPlayHead (nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));

            plugin->processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    auto* trigger = findParameter (*plugin, "Stall Out");

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        if (round % 2 == 1)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        if (trigger != nullptr)
            trigger->setValueNotifyingHost (round % 2 == 0 ? 1.0f : 0.0f);

        pump (60);
        EXPECT_EQ (editor->getWidth(), 742);
        EXPECT_EQ (editor->getHeight(), 446);

        editor.reset();
        pump (10);
    }

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_NE (trigger, nullptr);
}

// Opening the window after the host released the audio resources, and with
// no rate or block size known yet, works as well.
TEST_F (HostedEditor, OpensWithoutAudioRunning)
{
    plugin->releaseResources();
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    pump (50);
    EXPECT_EQ (editor->getWidth(), 742);
    editor.reset();

    juce::String error;
    auto fresh = format.createInstanceFromDescription (description, 0.0, 0, error);
    ASSERT_NE (fresh, nullptr) << error;
    std::unique_ptr<juce::AudioProcessorEditor> other (fresh->createEditorIfNeeded());
    ASSERT_NE (other, nullptr);
    pump (50);
    EXPECT_EQ (other->getHeight(), 446);
    other.reset();
}

//==============================================================================
constexpr int rampBlocks = 200; // about 2.3 seconds
constexpr int idleBlocks = 8;   // longer than the fade back to the dry signal

// The window at scale 1: the curve editor fills (0, 31, 742, 386) and its
// end handle, a disc of radius 10, sits on the editor's bottom-right corner.
constexpr int curveTop = 31;
constexpr int curveWidth = 742;
const juce::Point<int> endHandleGrip { 737, curveTop + 381 }; // 5 pixels up-left of its centre

// Opens the plug-in's window in the screen's bottom-right corner, clear of
// the windows that other host tests running at the same time open at the top
// left, and waits past the plug-in's start-up second, so the main screen shows.
std::unique_ptr<juce::AudioProcessorEditor> openInCorner (juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (editor == nullptr)
        return editor;

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    editor->setTopLeftPosition (juce::jmax (0, screen.getRight() - editor->getWidth() - 20),
                                juce::jmax (0, screen.getBottom() - editor->getHeight() - 20));
    editor->addToDesktop (0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    return editor;
}

// A falling saw on both channels, counted from the start of each run.
void fillSaw (juce::AudioBuffer<float>& block, int firstSample)
{
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (ch, i, 0.8f * (0.5f - (float) ((firstSample + i) % 300) / 300.0f));
}

// A processor with its trigger and its own rolling transport.
struct Rig
{
    juce::AudioProcessor& processor;
    juce::AudioProcessorParameter& trigger;
    RollingPlayHead playHead {};

    void prepare()
    {
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void process (juce::AudioBuffer<float>& block)
    {
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        playHead.advance (blockSize);
    }

    // Some blocks with "Stall Out" off, then the ramp: what came out while
    // it ran.
    juce::AudioBuffer<float> runRamp()
    {
        juce::AudioBuffer<float> block (2, blockSize), out (2, rampBlocks * blockSize);

        trigger.setValueNotifyingHost (0.0f);

        for (int b = 0; b < idleBlocks; ++b)
        {
            fillSaw (block, b * blockSize);
            process (block);
        }

        trigger.setValueNotifyingHost (1.0f);

        for (int b = 0; b < rampBlocks; ++b)
        {
            fillSaw (block, b * blockSize);
            process (block);

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
        }

        return out;
    }
};

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return worst;
}

// The curve's end x and the modified flag as the hosted plug-in saves them.
struct SavedCurve
{
    float endPointX = -1.0f;
    float endPointY = -1.0f;
    bool isPresetDirty = false;
};

SavedCurve savedCurve (juce::AudioPluginInstance& instance)
{
    SavedCurve result;

    if (const auto xml = juce::parseXML (savedText (instance)))
        if (const auto* internal = xml->getChildByName ("InternalState"))
        {
            if (const auto* curve = internal->getChildByName ("CurveTree"))
            {
                result.endPointX = (float) curve->getDoubleAttribute ("endPointX", -1.0);
                result.endPointY = (float) curve->getDoubleAttribute ("endPointY", -1.0);
            }

            if (const auto* preset = internal->getChildByName ("PresetTree"))
                result.isPresetDirty = preset->getBoolAttribute ("isPresetDirty", false);
        }

    return result;
}

// The window driven by the X server's real pointer. The plug-in's window
// runs on the plug-in's own copy of the window code, out of this process's
// reach, so a drag goes through the server like a user's.
class HostedCurveEdit : public HostedEditor
{
protected:
    // Drags from one point of the window to others, in steps, giving the
    // plug-in time to take each event.
    static void drag (juce::Point<int> windowOrigin, juce::Point<int> from, std::initializer_list<int> stepsX, int y)
    {
        const auto at = [windowOrigin] (juce::Point<int> p)
        {
            xtestpointer::moveTo (windowOrigin.x + p.x, windowOrigin.y + p.y);
            pump (40);
        };

        at (from);
        xtestpointer::pressLeftButton();
        pump (40);

        for (const int x : stepsX)
            at ({ x, y });

        xtestpointer::releaseLeftButton();
        pump (40);
    }
};

// A curve drawn with the mouse in the window is the curve the audio
// follows: the hosted output of a ramp after the drag matches, sample for
// sample, an in-process PluginProcessor given the same curve, and differs
// from the hosted output before the drag.
TEST_F (HostedCurveEdit, TheCurveDrawnInTheWindowIsTheCurveTheAudioFollows)
{
    ASSERT_TRUE (xtestpointer::isAvailable()) << "the X server lacks the XTest extension";

    auto* hostedTrigger = findParameter (*plugin, "Stall Out");
    ASSERT_NE (hostedTrigger, nullptr);
    Rig hosted { *plugin, *hostedTrigger };
    hosted.prepare();

    // The ramp along the default curve, before anything was drawn.
    const auto before = hosted.runRamp();

    auto editor = openInCorner (*plugin);
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), 742);

    const auto initial = savedCurve (*plugin);
    ASSERT_FLOAT_EQ (initial.endPointX, 100.0f);
    ASSERT_FALSE (initial.isPresetDirty);

    // The end handle, dragged left to a fifth of the width: its centre ends
    // at x 148, so the ramp lasts 148/742 of 10 seconds. The pointer runs
    // below the curve editor; the handle keeps its row.
    const int targetCentre = 148;
    drag (editor->getScreenPosition(), endHandleGrip, { 600, 420, 250, targetCentre - 5 }, curveTop + 400);

    const float expectedEndX = 1.0f / (float) curveWidth * (float) targetCentre * 100.0f;
    EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (savedCurve (*plugin).endPointX - expectedEndX) < 1.0e-3f; }, 3000))
        << "the plug-in saves end x " << savedCurve (*plugin).endPointX << ", expected " << expectedEndX;

    const auto edited = savedCurve (*plugin);
    EXPECT_FLOAT_EQ (edited.endPointY, 100.0f);
    EXPECT_TRUE (edited.isPresetDirty);

    // The same ramp through the hosted plug-in, and through an in-process
    // processor that takes the hosted plug-in's state.
    const auto after = hosted.runRamp();

    PluginProcessor reference;
    const auto state = componentState (save (*plugin));
    reference.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_NEAR (reference.curveMailbox.takeLatest().endPointX, expectedEndX, 1.0e-3f);
    Rig local { reference, *reference.triggerParameter };
    local.prepare();
    const auto expected = local.runRamp();

    EXPECT_EQ (largestDifference (after, expected), 0.0f) << "the hosted audio does not follow the drawn curve";
    EXPECT_GT (largestDifference (after, before), 0.2f) << "the drawn curve changed nothing";

    // The shorter ramp has wound down to silence by its end (148/742 of 10 s,
    // about 1.99 s); along the default curve the sound is still there.
    const int endOfShortRamp = (int) std::ceil (sampleRate * 10.0 * targetCentre / curveWidth);
    const int tail = rampBlocks * blockSize - endOfShortRamp - blockSize;
    ASSERT_GT (tail, 0);
    EXPECT_EQ (after.getMagnitude (endOfShortRamp + blockSize, tail), 0.0f);
    EXPECT_GT (before.getMagnitude (endOfShortRamp + blockSize, tail), 0.1f);

    // The window closes the way a host closes it, while shown.
    editor.reset();
    pump (50);
    xtestpointer::moveTo (0, 0);
}

//==============================================================================
// Where a component of the given name sits in the plug-in's window, from the
// same window code built into this process.
juce::Point<int> centreOfComponentNamed (const juce::String& name)
{
    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());

    std::function<juce::Component* (juce::Component&)> find = [&] (juce::Component& parent) -> juce::Component*
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getName() == name)
                return child;

            if (auto* found = find (*child))
                return found;
        }

        return nullptr;
    };

    const auto* component = find (*window);

    if (component == nullptr)
    {
        ADD_FAILURE() << "the window holds no component named " << name;
        return {};
    }

    return window->getLocalPoint (component, component->getLocalBounds().getCentre());
}

// The plug-in's own state blob, asked for the way a host's worker thread
// asks: straight from the plug-in's component, without JUCE's host, which
// would first lock its message thread.
class BlobStream : public Steinberg::IBStream
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void*, Steinberg::int32, Steinberg::int32* numRead) override
    {
        if (numRead != nullptr)
            *numRead = 0;
        return Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API write (void* data, Steinberg::int32 numBytes, Steinberg::int32* numWritten) override
    {
        if (data == nullptr || numBytes < 0)
            return Steinberg::kInvalidArgument;

        bytes.append (data, (size_t) numBytes);

        if (numWritten != nullptr)
            *numWritten = numBytes;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64, Steinberg::int32, Steinberg::int64*) override { return Steinberg::kResultFalse; }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override
    {
        if (position != nullptr)
            *position = (Steinberg::int64) bytes.getSize();
        return Steinberg::kResultOk;
    }

    juce::MemoryBlock bytes;
};

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.component;
}

// The mode the plug-in's component saves now, as its text, or "none".
juce::String modeSavedBy (Steinberg::Vst::IComponent& component)
{
    BlobStream stream;

    if (component.getState (&stream) != Steinberg::kResultOk)
        return "none";

    const auto xml = juce::parseXML (stateText (stream.bytes));
    const auto* parameters = xml != nullptr ? xml->getChildByName ("ParameterState") : nullptr;
    return parameters != nullptr ? parameters->getStringAttribute ("stalloutMode", "none") : "none";
}

// A host that takes a change of the hosted mode parameter only once a save
// of the plug-in on a worker thread of its own is done: as a host does whose
// answer waits for a lock that its worker holds while it saves the project.
// The wait is bounded; one that runs out counts as a stall, and the save is
// left to finish later.
class SaveBeforeAnswering : public juce::AudioProcessorParameter::Listener
{
public:
    explicit SaveBeforeAnswering (Steinberg::Vst::IComponent& c) : component (c) {}

    ~SaveBeforeAnswering() override
    {
        for (auto& save : late)
            save.wait();
    }

    void parameterValueChanged (int, float) override
    {
        auto save = std::async (std::launch::async, [this] { return modeSavedBy (component); });
        const bool finished = save.wait_for (std::chrono::seconds (10)) == std::future_status::ready;

        const std::lock_guard<std::mutex> lock (mutex);

        if (finished)
            modes.push_back (save.get());
        else
            late.push_back (std::move (save));
    }

    void parameterGestureChanged (int, bool) override {}

    int answers()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int) (modes.size() + late.size());
    }

    int stalls()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int) late.size();
    }

    // The mode each finished save holds.
    std::vector<juce::String> savedModes()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return modes;
    }

private:
    Steinberg::Vst::IComponent& component;
    std::mutex mutex;
    std::vector<juce::String> modes;
    std::vector<std::future<juce::String>> late;
};

// The mode clicked in the window reaches the host while the plug-in holds no
// lock of its own, so a host that saves before it answers is answered, and
// its save already holds the new mode.
TEST_F (HostedEditor, AModeClickReachesAHostThatSavesBeforeItAnswers)
{
    ASSERT_TRUE (xtestpointer::isAvailable()) << "the X server lacks the XTest extension";

    auto* mode = findParameter (*plugin, "Stall Out Mode");
    ASSERT_NE (mode, nullptr);
    ASSERT_EQ (mode->getValue(), 0.0f);

    const auto modeButton = centreOfComponentNamed ("ModeStalloutButton");

    auto editor = openInCorner (*plugin);
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), 742);

    auto* component = componentOf (*plugin);
    ASSERT_NE (component, nullptr);
    SaveBeforeAnswering host (*component);
    mode->addListener (&host);

    const auto at = editor->getScreenPosition() + modeButton;
    xtestpointer::moveTo (at.x, at.y);
    pump (40);
    xtestpointer::pressLeftButton();
    pump (40);
    xtestpointer::releaseLeftButton();

    EXPECT_TRUE (runMessagesUntil ([&] { return host.answers() > 0; }, 15000)) << "the click never reached the host";
    EXPECT_EQ (host.stalls(), 0);
    EXPECT_EQ (host.savedModes(), std::vector<juce::String> ((size_t) host.answers(), "2"));
    EXPECT_EQ (mode->getValue(), 1.0f);

    mode->removeListener (&host);
    editor.reset();
    pump (50);
    xtestpointer::moveTo (0, 0);
}

//==============================================================================
// An attribute of a tree of the internal state the hosted plug-in saves now,
// or "none".
juce::String savedInternalAttribute (juce::AudioPluginInstance& instance, const char* tree, const char* attribute)
{
    if (const auto xml = juce::parseXML (savedText (instance)))
        if (const auto* internal = xml->getChildByName ("InternalState"))
            if (const auto* child = internal->getChildByName (tree))
                return child->getStringAttribute (attribute, "none");

    return "none";
}

// The host is told of every change to the saved state that goes through no
// parameter, however it is made in the window: a click, an undo or redo key
// that changed something, a preset saved through the save dialog. An undo or
// redo with nothing to do changes nothing and tells it nothing. Clicks and
// keys go through the X server, as a user's.
TEST_F (HostedEditor, UndoRedoAndASavedPresetTellTheHostAsAnEditDoes)
{
    ASSERT_TRUE (xtestpointer::isAvailable()) << "the X server lacks the XTest extension";

    const char* const presetName = "tellhost"; // typed with plain letter keys
    const auto presetFile = PresetManager (getPresetRootFolder(), presetFileExtension()).getPresetFile (presetName, PresetFolder::User);
    (void) presetFile.deleteFile();

    const auto fadeButton = centreOfComponentNamed ("FadeButton");
    const auto noFadeButton = centreOfComponentNamed ("NoFadeButton");
    const auto logo = centreOfComponentNamed ("MurraText");
    const auto presetNameArea = (centreOfComponentNamed ("PresetLeftButton") + centreOfComponentNamed ("PresetRightButton")) / 2;

    auto editor = openInCorner (*plugin);
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), 742);
    const auto origin = editor->getScreenPosition();

    const auto fade = [&] { return savedInternalAttribute (*plugin, "FadeoutTree", "shouldFadeOut"); };
    ASSERT_EQ (fade(), "1");

    const auto clickAt = [] (juce::Point<int> onScreen)
    {
        xtestpointer::moveTo (onScreen.x, onScreen.y);
        pump (40);
        xtestpointer::pressLeftButton();
        pump (40);
        xtestpointer::releaseLeftButton();
    };

    const auto click = [&] (juce::Point<int> inWindow) { clickAt (origin + inWindow); };

    // Each step is followed by exactly `more` notifications: waited for, then
    // some time given for one too many.
    StateChangeCounter told (*plugin);
    int seen = 0;

    const auto expectTold = [&] (int more)
    {
        EXPECT_TRUE (runMessagesUntil ([&] { return told.count.load() >= seen + more; }, 5000));
        pump (300);
        EXPECT_EQ (told.count.load(), seen + more);
        seen = told.count.load();
    };

    click (fadeButton);
    expectTold (1);
    EXPECT_EQ (fade(), "0");

    struct KeyStep
    {
        const char* what;
        const char* key;
        bool shift;
        int told;
        const char* fadeAfter;
    };

    const KeyStep keySteps[] = {
        { "Ctrl+Z undoes the click", "z", false, 1, "1" },
        { "Ctrl+Z with nothing left to undo", "z", false, 0, "1" },
        { "Ctrl+Y redoes it", "y", false, 1, "0" },
        { "Ctrl+Y with nothing left to redo", "y", false, 0, "0" },
        { "Ctrl+Z undoes it again", "z", false, 1, "1" },
        { "Ctrl+Shift+Z redoes it", "z", true, 1, "0" },
    };

    for (const auto& step : keySteps)
    {
        SCOPED_TRACE (step.what);

        if (step.shift)
            ASSERT_TRUE (xtestpointer::typeKey (step.key, { "Control_L", "Shift_L" }));
        else
            ASSERT_TRUE (xtestpointer::typeKey (step.key, { "Control_L" }));

        expectTold (step.told);
        EXPECT_EQ (fade(), step.fadeAfter);
    }

    // "Save Preset" from the settings menu, chosen with the arrow keys: it is
    // the third entry from the bottom.
    click (logo);
    pump (400);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (xtestpointer::typeKey ("Up"));

    ASSERT_TRUE (xtestpointer::typeKey ("Return"));

    xtestpointer::WindowArea dialogArea;
    ASSERT_TRUE (runMessagesUntil ([&] { return xtestpointer::findShownWindow ("Save Preset", dialogArea); }, 5000))
        << "the save dialog did not open";
    pump (200);
    expectTold (0);

    // Where the name field and the Save button lie in a dialog of that size.
    juce::Point<int> nameField, saveButton;
    {
        MRSavePresetDialog layout ("Save Preset", "Specify the name of the preset.", nullptr);
        layout.createComponents();
        layout.setSize (dialogArea.width, dialogArea.height);
        layout.resized();
        nameField = layout.getNameInput()->getBounds().getCentre();
        saveButton = layout.getSaveButton()->getBounds().getCentre();
    }

    const juce::Point<int> dialogOrigin { dialogArea.x, dialogArea.y };
    clickAt (dialogOrigin + nameField);
    pump (300);

    for (const char* c = presetName; *c != 0; ++c)
        ASSERT_TRUE (xtestpointer::typeKey (std::string (1, *c).c_str()));

    pump (300);
    clickAt (dialogOrigin + saveButton);

    {
        SCOPED_TRACE ("Save");
        expectTold (1);
        EXPECT_TRUE (presetFile.existsAsFile());
        EXPECT_EQ (savedInternalAttribute (*plugin, "PresetTree", "presetName"), presetName);
        EXPECT_EQ (savedInternalAttribute (*plugin, "PresetTree", "isPresetDirty"), "0");
        EXPECT_TRUE (runMessagesUntil ([&] { return ! xtestpointer::findShownWindow ("Save Preset", dialogArea); }, 5000));
    }

    // The save emptied the history: after a click on the preset name (which
    // changes nothing) Ctrl+Z has nothing to undo.
    {
        SCOPED_TRACE ("Ctrl+Z after the save");
        click (presetNameArea);
        expectTold (0);
        ASSERT_TRUE (xtestpointer::typeKey ("z", { "Control_L" }));
        expectTold (0);
        EXPECT_EQ (fade(), "0");
        EXPECT_EQ (savedInternalAttribute (*plugin, "PresetTree", "isPresetDirty"), "0");
    }

    click (noFadeButton);
    expectTold (1);
    EXPECT_EQ (fade(), "1");

    editor.reset();
    pump (50);
    xtestpointer::moveTo (0, 0);
    (void) presetFile.deleteFile();
}
} // namespace
