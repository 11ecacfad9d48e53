#include "PluginProcessorEditor.h"

#include "PluginInterface.h"
#include "processor/presets/FactoryPresets.h"
#include "processor/state/StateTree.h"
#include "processor/state/StateValues.h"
#include "processor/state/UndoableStateCommand.h"

namespace
{
// A reason as the file system gives it ("Permission denied."), to follow a
// colon inside a sentence.
juce::String asPartOfSentence (juce::String reason)
{
    reason = reason.trim();

    while (reason.endsWithChar ('.'))
        reason = reason.dropLastCharacters (1);

    if (reason.isEmpty())
        return "the file could not be written";

    return reason.substring (0, 1).toLowerCase() + reason.substring (1);
}
} // namespace

PluginProcessorEditor::PluginProcessorEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p)
{
    // The stored scale decides the window's size. Nothing stored yet: start
    // at 1.0 and remember it. A stored text that is not a usable number (an
    // edited file) would give an empty or absurd window, so it is replaced
    // by 1.0 as well.
    const auto storedScale = scalingManager.readStoredScale();
    const auto parsedScale = (float) StateValues::parseDouble (storedScale);

    if (storedScale.isNotEmpty() && ScalingManager::isUsableScale (parsedScale))
        scalingManager.scale = parsedScale;
    else
        scalingManager.setScale (1.0f);

    pluginInterface = std::make_unique<PluginInterface> (*this);
    addAndMakeVisible (*pluginInterface);

    presetManager = std::make_unique<PresetManager> (getPresetRootFolder(), presetFileExtension());
    installFactoryPresets();

    setBounds (getX(), getY(), scalingManager.getScaledWidth(), scalingManager.getScaledHeight());
    repaint();
    resized();
}

PluginProcessorEditor::~PluginProcessorEditor()
{
    stopTimer();
}

void PluginProcessorEditor::installFactoryPresets()
{
    for (const auto& factoryPreset : getFactoryPresets())
        if (! presetManager->presetExists (factoryPreset.name))
            (void) presetManager->savePreset (factoryPreset.name, factoryPreset.state, PresetFolder::Default);
}

void PluginProcessorEditor::resized()
{
    if (pluginInterface != nullptr)
        pluginInterface->setBounds (0, 0, getWidth(), getHeight());
}

void PluginProcessorEditor::timerCallback() {}

void PluginProcessorEditor::performUndoable (std::unique_ptr<juce::UndoableAction> action, const juce::String& transactionName)
{
    undoManager.beginNewTransaction (transactionName);
    (void) undoManager.perform (action.release());
    processorRef.stateCounter += 1; // a host restore may count on another thread
    notifyHostOfStateChange();
}

void PluginProcessorEditor::notifyHostOfStateChange()
{
    processorRef.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {}.withNonParameterStateChanged (true));
}

void PluginProcessorEditor::setMode (int mode)
{
    auto modeTree = createStalloutModeTree (processorRef.modeParameter);
    modeTree.setProperty (StateIds::stalloutMode, mode, nullptr);
    performUndoable (UndoableStateCommand::makeStalloutModeAction (processorRef, modeTree), "Stallout Mode Change");
}

void PluginProcessorEditor::setFadeout (bool shouldFadeOut)
{
    Model::Fadeout newFadeout (processorRef.fadeout);
    newFadeout.shouldFadeOut = shouldFadeOut;
    performUndoable (UndoableStateCommand::makeFadeoutAction (processorRef, newFadeout), "Fadeout Change");
}

void PluginProcessorEditor::setInfoText (juce::String text)
{
    // A button repeats its help after a click while the mouse is still over
    // it: the same help again does not take away a notice the click raised.
    const bool sameHelpAgain = showingNotice && text == helpText;
    helpText = text;

    if (sameHelpAgain)
        return;

    infoText = std::move (text);
    showingNotice = false;
}

void PluginProcessorEditor::clearInfoText()
{
    // Nor does the mouse leaving a control (as it may when a dialog or the
    // menu closes) take a notice away before it was read.
    helpText = juce::String();

    if (! showingNotice)
        infoText = juce::String();
}

void PluginProcessorEditor::showNotice (juce::String text)
{
    infoText = std::move (text);
    showingNotice = true;
}

void PluginProcessorEditor::endNotice()
{
    if (showingNotice)
    {
        infoText = helpText;
        showingNotice = false;
    }
}

void PluginProcessorEditor::showTimeTaken (float endX)
{
    const float rate = processorRef.sampleRate.load();

    if (! (rate > 0.0f))
        return;

    const juce::String word (juce::roundToInt (processorRef.modeParameter->get()) == 1 ? "stallout" : "spinup");

    // One percent of the ramp is a tenth of a second. The constant is the
    // float one step below 0.1 (bits 3DCCCCCC), so 50 % reads 4.9999995 s.
    const float tenthOfASecond = 0.099999994f;
    const float seconds = endX * rate * tenthOfASecond / rate;
    const float milliseconds = seconds * 1000.0f;

    setInfoText ("Time taken to " + word + " will be " + juce::String ((double) milliseconds, 1)
                 + " ms (" + juce::String ((double) seconds, 2) + " seconds).");
}

void PluginProcessorEditor::loadPreset (juce::String name)
{
    endNotice();
    (void) tryLoadPreset (name);
}

bool PluginProcessorEditor::tryLoadPreset (const juce::String& name)
{
    juce::ValueTree state;

    // A file that reads but holds no usable state fails like one that does
    // not read: nothing changes, and the user is told which preset it was.
    if (presetManager->loadPreset (name, state).failed() || ! processorRef.applyPluginState (state, name))
    {
        showNotice ("The preset \"" + name + "\" could not be loaded.");
        return false;
    }

    undoManager.clearUndoHistory();
    processorRef.stateCounter += 1; // a host restore may count on another thread

    loadedByName = name;
    loadedAsName = processorRef.preset.presetName.get();
    return true;
}

void PluginProcessorEditor::loadPresetAt (int step)
{
    const juce::String current = processorRef.preset.presetName.get();
    const auto names = presetManager->getAllPresetNames();
    const int count = names.size();

    if (count == 0)
        return;

    endNotice();

    // While the preset still carries the name it was loaded with, it stands
    // where it was loaded from: a file that stores another name than its
    // own is not mistaken for the preset of that name.
    int index = current == loadedAsName ? names.indexOf (loadedByName) : -1;

    if (index < 0)
        index = names.indexOf (current);

    // A preset that cannot be loaded is passed over; at most one round.
    for (int tries = 1; tries <= count; ++tries)
    {
        const auto target = names[((index + tries * step) % count + count) % count];

        if (target.isNotEmpty() && tryLoadPreset (target))
            return;
    }
}

void PluginProcessorEditor::loadNextPreset()
{
    loadPresetAt (1);
}

void PluginProcessorEditor::loadPreviousPreset()
{
    loadPresetAt (-1);
}

void PluginProcessorEditor::savePreset (juce::String name)
{
    const auto clean = PresetManager::cleanNewPresetName (name);

    if (clean.isEmpty())
        return;

    const auto unique = presetManager->makeUniqueUserPresetName (clean);
    endNotice();

    Model::Preset saved;
    saved.isPresetDirty = false;
    saved.presetName = unique;

    // The file gets the live state under the new name; the live state takes
    // that name only once the file is written.
    auto state = processorRef.createPluginState();
    auto internal = state.getChildWithName (StateIds::internalState);
    const auto oldPresetTree = internal.getChildWithName (StateIds::presetTree);
    const int presetIndex = internal.indexOf (oldPresetTree);
    internal.removeChild (oldPresetTree, nullptr);
    internal.addChild (presetToTree (saved), presetIndex, nullptr);

    juce::String reason;

    if (presetManager->savePreset (unique, state, PresetFolder::User, &reason).failed())
    {
        showNotice ("The preset could not be saved: " + asPartOfSentence (reason) + ".");
        return;
    }

    {
        // One whole state, even if the host restores another one meanwhile.
        const juce::ScopedLock writers (processorRef.stateLock);
        processorRef.preset.isPresetDirty = false;
        processorRef.preset.presetName = unique;
    }

    undoManager.clearUndoHistory();
    processorRef.stateCounter += 2;
    notifyHostOfStateChange();
    loadedByName = {};
    loadedAsName = {};
}
