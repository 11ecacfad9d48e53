/*
 * Runs one instance of the effect: two parameters, stereo buses by default, and a set of atomics
 * that the audio and message threads share. prepareToPlay and processBlock record the rate,
 * channel count and block sizes in those atomics. They then call the engine manager's update,
 * which turns changes into engine calls before the engine processes the block. The play head is
 * polled every block for transport and tempo. A one-shot one-second timer started at
 * initialisation records the tempo seen at start-up. The destructor first waits for host
 * notifications already running, then tears down the timer and the manager.
 */
#include "PluginProcessor.h"

#include "../editor/PluginProcessorEditor.h"

#include <cmath>

// getName and the diagnostic text both report this name.
const juce::String productName ("Murra Stallout");

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    initialiseState();
}

PluginProcessor::~PluginProcessor()
{
    {
        // Clearing alive under the mutex stops later posted notifications from running. The wait
        // blocks until running drops to zero, so no notification is still using the members
        // destroyed below.
        std::unique_lock<std::mutex> guard (lifetime->mutex);
        lifetime->alive = false;
        lifetime->finished.wait (guard, [this] { return lifetime->running == 0; });
    }

    stopTimer();
    manager.reset();
}

// isInitialised stays false until manager exists, and processBlock returns early while it is
// false.
void PluginProcessor::initialiseState()
{
    isInitialised = false;
    isStartingUp = true;

    lastBpm = 120.0f;
    isPlaying = false;
    bpmChanged = true;
    numChannels = 2;
    sampleRate = 44100.0f;
    preparedBlockSize = 512;
    currentBlockSize = 512;
    maxBlockSize = 512;
    isAdVisible = false;
    shouldShowCopyrightDialog = false;
    shouldShowSavePresetDialog = false;
    stateCounter = 0;
    progress = 0.0f;

    // Puts a default curve in the mailbox, so the engine manager's first update has a curve to
    // read.
    curveMailbox.push (Model::defaultCurve());

    fadeout.shouldFadeOut = true;

    preset.isPresetDirty = false;
    preset.presetName = "Default Preset";

    // The parameters must exist before the first update, because EngineManager::update
    // dereferences triggerParameter and modeParameter without checking them.
    createParameters();

    manager = std::make_unique<EngineManager> (*this);

    isInitialised = true;

    // isStartingUp was set just above, so each initialisation starts the timer. timerCallback then
    // runs once, a second later.
    if (isStartingUp)
        startTimer (1000);
}

void PluginProcessor::createParameters()
{
    auto trigger = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "Stallout_isStallingOut", 1 },
                                                               "Stall Out", false);
    // The mode is an integer from 1 to 2 that starts at 1. The raw pointers are kept before
    // release hands each parameter to addParameter, which takes ownership.
    auto mode = std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "Stallout_stalloutMode", 1 },
                                                           "Stall Out Mode", 1, 2, 1);
    triggerParameter = trigger.get();
    modeParameter = mode.get();
    addParameter (trigger.release());
    addParameter (mode.release());
}

const juce::String PluginProcessor::getName() const
{
    return productName;
}

void PluginProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    sampleRate = (float) newSampleRate;
    preparedBlockSize = samplesPerBlock;

    // Prepare the engine for as many channels as the blocks will carry, so
    // the first block does not have to re-prepare it on the audio thread.
    const int layoutChannels = std::max (getTotalNumInputChannels(), getTotalNumOutputChannels());

    if (layoutChannels > 0)
        numChannels = layoutChannels;

    // Capacity is the larger of the two block sizes. If the host prepares for 256 samples but has
    // already sent blocks of 512, the engine is sized for 512.
    maxBlockSize = std::max (preparedBlockSize.load(), currentBlockSize.load());

    // The first update creates and prepares the engine. Later updates re-prepare it only if the
    // rate, channel count or capacity changed.
    manager->update();
    pollPlayHead();
    setLatencySamples (0);
}

void PluginProcessor::releaseResources() {}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    pollPlayHead();
    pollHostBpm();

    // Follow a host that changes its rate without preparing again. A rate of
    // zero means the host has not told us one yet.
    const double hostRate = getSampleRate();

    if (hostRate > 0.0 && std::abs ((double) sampleRate.load() - hostRate) > 0.01)
        sampleRate = (float) hostRate;

    const int numSamples = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    const int totalIn = getTotalNumInputChannels();
    const int totalOut = std::min (getTotalNumOutputChannels(), bufferChannels);

    // Output channels that have no matching input would otherwise carry whatever the buffer held.
    // They are cleared even when the early return below is taken.
    for (int ch = totalIn; ch < totalOut; ++ch)
        buffer.clear (ch, 0, numSamples);

    if (numSamples == 0 || bufferChannels == 0 || ! isInitialised)
        return;

    if (bufferChannels != numChannels.load())
        numChannels = bufferChannels;

    // A block longer than any before raises maxBlockSize. The update below sees that as a
    // preparation change and re-prepares the engine before it processes. For example, with 512
    // prepared and a block of 1024, the capacity becomes 1024.
    if (numSamples != currentBlockSize.load())
    {
        currentBlockSize = numSamples;
        maxBlockSize = std::max (preparedBlockSize.load(), currentBlockSize.load());
    }

    // update runs before process, so a parameter, curve or transport change takes effect in this
    // same block.
    manager->update();
    manager->engine->process (buffer);
}

double PluginProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProcessor::acceptsMidi() const { return false; }
bool PluginProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginProcessorEditor (*this);
}

bool PluginProcessor::hasEditor() const { return true; }
int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int) { return {}; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

// Only the main output set is checked, and only mono or stereo is accepted. The input set is not
// looked at.
bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

// If there is no play head or no position, isPlaying keeps its previous value.
void PluginProcessor::pollPlayHead()
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            isPlaying = position->getIsPlaying();
}

// If the host reports no tempo, the comparison uses 120 and hostBpm keeps its last value. With the
// host at 140 and lastBpm at 120, bpmChanged becomes true.
void PluginProcessor::pollHostBpm()
{
    float tempo = 120.0f;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm())
            {
                tempo = (float) *bpm;
                hostBpm = tempo;
            }
        }
    }

    bpmChanged = tempo != lastBpm.load();
}

void PluginProcessor::timerCallback()
{
    // Stopping first makes the timer one-shot. lastBpm then takes the host tempo seen so far, so
    // the poll that follows reports no change unless the tempo moved again.
    stopTimer();
    lastBpm = hostBpm.load();
    pollHostBpm();
    isStartingUp = false;
}

void PluginProcessor::notifyHostOfMode()
{
    if (modeParameter != nullptr)
    {
        auto& parameter = static_cast<juce::AudioProcessorParameter&> (*modeParameter);
        // Sends the parameter's current value unchanged, so listeners, including the host, learn a
        // value that was written without going through the parameter's setter.
        parameter.sendValueChangedMessageToListeners (parameter.getValue());
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
