// The processor's state operations: building the state tree from the live
// state and applying a tree back to it.
#include "../PluginProcessor.h"
#include "CurveOrder.h"
#include "StateTree.h"
#include "StateValues.h"

juce::ValueTree PluginProcessor::createInternalState()
{
    juce::ValueTree tree (StateIds::internalState);
    tree.setProperty (StateIds::version, 1, nullptr);
    tree.appendChild (curveToTree (curveMailbox.takeLatest()), nullptr);
    tree.appendChild (fadeoutToTree (fadeout), nullptr);
    tree.appendChild (presetToTree (preset), nullptr);
    return tree;
}

juce::ValueTree PluginProcessor::createPluginState()
{
    const juce::ScopedLock writers (stateLock);
    juce::ValueTree tree (StateIds::pluginState);
    tree.setProperty (StateIds::version, 1, nullptr);
    tree.appendChild (createParameterState(), nullptr);
    tree.appendChild (createInternalState(), nullptr);
    return tree;
}

std::unique_ptr<juce::XmlElement> PluginProcessor::createStateXml()
{
    const juce::ScopedLock writers (stateLock);
    auto state = createPluginState();

    // The host's project also keeps the mode: a host restores a plug-in from
    // its state alone. Preset files are written without it.
    state.getChildWithName (StateIds::parameterState)
        .setProperty (StateIds::stalloutMode, modeParameter != nullptr ? modeParameter->get() : 1, nullptr);

    return state.createXml();
}

void PluginProcessor::applyInternalState (const juce::ValueTree& internalState)
{
    const auto curveTree = internalState.getChildWithName (StateIds::curveTree);

    if (curveTree.isValid())
    {
        Model::Curve curve {};
        curveFromTree (curveTree, curve);

        // A hand-made or damaged curve may lie outside the editor's area,
        // where no handle could be grabbed, or break the order the editor
        // keeps, which the engine relies on (x growing from the start to the
        // end): held to 0..100 and put in order, what plays is what the
        // window shows, and a save writes it back so.
        curveMailbox.push (CurveOrder::inOrder (CurveOrder::inRange (curve)));
    }

    const auto fadeTree = internalState.getChildWithName (StateIds::fadeoutTree);

    if (fadeTree.isValid())
    {
        Model::Fadeout read;
        read.shouldFadeOut = true;
        fadeoutFromTree (fadeTree, read);
        fadeout.shouldFadeOut = read.shouldFadeOut.load();
    }

    const auto presetTree = internalState.getChildWithName (StateIds::presetTree);

    if (presetTree.isValid())
    {
        Model::Preset read;
        read.isPresetDirty = false;
        read.presetName = "Unnamed Preset";
        presetFromTree (presetTree, read);
        preset.isPresetDirty = read.isPresetDirty.load();
        preset.presetName = read.presetName;
    }
}

bool PluginProcessor::applyPluginStateLocked (const juce::ValueTree& state, const juce::String& nameWhenUnnamed)
{
    const auto parameterState = state.getChildWithName (StateIds::parameterState);
    const auto internalState = state.getChildWithName (StateIds::internalState);

    if (! parameterState.isValid() || ! internalState.isValid())
        return false;

    applyInternalState (internalState);

    // A state that names no preset is, when it came from a preset file, the
    // preset it was listed as, unmodified: it does not keep the name (and
    // the modified mark) of whatever was loaded before.
    if (nameWhenUnnamed.isNotEmpty()
        && ! internalState.getChildWithName (StateIds::presetTree).hasProperty (StateIds::presetName))
    {
        preset.isPresetDirty = false;
        preset.presetName = nameWhenUnnamed;
    }

    return true;
}

bool PluginProcessor::applyPluginState (const juce::ValueTree& state, const juce::String& nameWhenUnnamed)
{
    bool applied = false;

    {
        const juce::ScopedLock writers (stateLock);
        applied = applyPluginStateLocked (state, nameWhenUnnamed);
    }

    // The host's play head and the host itself are reached only once the
    // lock is free.
    if (applied)
        finishStateChange();

    return applied;
}

void PluginProcessor::finishStateChange()
{
    pollHostBpm();
    ++stateCounter;
    notifyHostOfStateChange();
}

void PluginProcessor::notifyHostOfStateChange()
{
    const auto details = juce::AudioProcessorListener::ChangeDetails {}
                             .withParameterInfoChanged (true)
                             .withNonParameterStateChanged (true);

    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
    {
        updateHostDisplay (details);
        return;
    }

    juce::MessageManager::callAsync ([this, details, guard = lifetime]
    {
        {
            const std::lock_guard<std::mutex> lock (guard->mutex);

            if (! guard->alive)
                return;

            ++guard->running;
        }

        updateHostDisplay (details);

        {
            const std::lock_guard<std::mutex> lock (guard->mutex);
            --guard->running;
        }

        guard->finished.notify_all();
    });
}

void PluginProcessor::setStateFromXml (const juce::XmlElement* xml)
{
    if (xml == nullptr)
        return;

    const auto state = juce::ValueTree::fromXml (*xml);

    if (! state.isValid())
        return;

    bool modeWritten = false;
    bool applied = false;

    {
        const juce::ScopedLock writers (stateLock);

        // A host project saved with a mode brings it back through the
        // parameter, so the host hears of the change. A state without one
        // leaves the mode.
        const auto parameterState = state.getChildWithName (StateIds::parameterState);

        if (parameterState.hasProperty (StateIds::stalloutMode)
            && state.getChildWithName (StateIds::internalState).isValid()
            && modeParameter != nullptr)
        {
            const int mode = StateValues::toInt (parameterState.getProperty (StateIds::stalloutMode));
            static_cast<juce::AudioProcessorParameter&> (*modeParameter).setValue (modeParameter->convertTo0to1 ((float) mode));
            modeWritten = true;
        }

        applied = applyPluginStateLocked (state, {});
    }

    // The whole state is in place; now the host hears of it.
    if (modeWritten)
        notifyHostOfMode();

    if (applied)
        finishStateChange();
}
