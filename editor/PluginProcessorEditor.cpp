#include "PluginProcessorEditor.h"

#include "PluginInterface.h"
#include "processor/presets/FactoryPresets.h"
#include "processor/state/StateTree.h"
#include "processor/state/StateValues.h"
#include "processor/state/UndoableStateCommand.h"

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
    infoText = std::move (text);
}

void PluginProcessorEditor::clearInfoText()
{
    infoText = juce::String();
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
    juce::ValueTree state;

    if (presetManager->loadPreset (name, state).failed())
        return;

    processorRef.applyPluginState (state);
    undoManager.clearUndoHistory();
    processorRef.stateCounter += 1; // a host restore may count on another thread
}

void PluginProcessorEditor::loadPresetAt (int step)
{
    const juce::String current = processorRef.preset.presetName.get();
    const auto names = presetManager->getAllPresetNames();
    const int count = names.size();

    if (count == 0)
        return;

    const int index = names.indexOf (current);
    const auto target = names[((index + step) % count + count) % count];

    if (target.isNotEmpty())
        loadPreset (target);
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
    const auto clean = PresetManager::sanitiseName (name);

    if (clean.isEmpty())
        return;

    const auto unique = presetManager->makeUniqueUserPresetName (clean);

    juce::ValueTree state;

    {
        // One whole state, even if the host restores another one meanwhile.
        const juce::ScopedLock writers (processorRef.stateLock);
        processorRef.preset.isPresetDirty = false;
        processorRef.preset.presetName = unique;
        state = processorRef.createPluginState();
    }

    if (presetManager->savePreset (unique, state, PresetFolder::User).wasOk())
    {
        undoManager.clearUndoHistory();
        processorRef.stateCounter += 2;
    }
}
