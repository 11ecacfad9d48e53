#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "../editor/advert/FetchWorker.h"
#include "CurveMailbox.h"
#include "engine/EngineManager.h"
#include "state/Model.h"
#include "state/SettingsManager.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

extern const juce::String productName;

class PluginProcessor : public juce::AudioProcessor,
                        public juce::Timer
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void timerCallback() override;

    void initialiseState();
    void createParameters();
    void pollPlayHead();
    void pollHostBpm();

    // State trees (message thread; the writers may run on any thread).
    juce::ValueTree createPluginState();
    juce::ValueTree createInternalState();
    std::unique_ptr<juce::XmlElement> createStateXml();
    // Applies a PLUGINSTATE tree; returns false, changing nothing, for a tree
    // without its parameter and internal states. nameWhenUnnamed, when given,
    // names the preset (unmodified) if the tree holds no preset name.
    bool applyPluginState (const juce::ValueTree& state, const juce::String& nameWhenUnnamed = {});
    void applyInternalState (const juce::ValueTree& internalState);
    void setStateFromXml (const juce::XmlElement* xml);

    // Tells the host that the state changed: at once on the message thread,
    // otherwise posted there (the state itself is already in place).
    void notifyHostOfStateChange();

    // Tells the host the mode parameter's value, once written under the
    // state lock.
    void notifyHostOfMode();

    // Diagnostics.
    juce::String getWrapperTypeName() const;
    juce::String buildDebugInfo();

    std::atomic<bool> isInitialised { false };
    std::atomic<bool> isStartingUp { true };
    std::atomic<float> lastBpm { 0.0f };
    std::atomic<bool> isPlaying { false };
    std::atomic<bool> bpmChanged { false };
    std::atomic<int> numChannels { 0 };
    std::atomic<float> sampleRate { 0.0f };
    std::atomic<int> preparedBlockSize { 0 };
    std::atomic<int> currentBlockSize { 0 };
    std::atomic<int> maxBlockSize { 0 };
    std::atomic<bool> isAdVisible { false };
    std::atomic<bool> shouldShowCopyrightDialog { false };
    std::atomic<bool> shouldShowSavePresetDialog { false };
    std::atomic<int> stateCounter { 0 };
    std::atomic<float> progress { 0.0f };
    juce::AudioParameterBool* triggerParameter = nullptr;
    juce::AudioParameterInt* modeParameter = nullptr;
    Model::Preset preset;
    CurveMailbox curveMailbox;
    Model::Fadeout fadeout;
    SettingsManager settingsManager;
    std::unique_ptr<EngineManager> manager;
    std::atomic<float> hostBpm { 120.0f };

    // Taken by everything that writes the state (curve, fade, preset, mode)
    // from outside the audio thread, and by saves, so that a host restore on
    // one of the host's threads and an edit on the message thread never mix,
    // and a save always sees one whole state. Held only for the time of the
    // write or read itself; the audio thread never takes it. Re-entrant.
    // Nothing of the host's is called while it is held (no notification, no
    // look at the play head): a host may answer a notification only once a
    // save on another of its threads is done, and that save waits for this
    // lock.
    juce::CriticalSection stateLock;

private:
    // Writes the state; the caller holds stateLock.
    bool applyPluginStateLocked (const juce::ValueTree& state, const juce::String& nameWhenUnnamed);
    // What follows an applied state, once stateLock is released: the tempo
    // poll, the count and the host's display update.
    void finishStateChange();

    // Host notifications posted to the message thread hold one of these and
    // run only while the processor still exists; the destructor waits for one
    // that has already started. The mutex guards the two fields only: it is
    // never held while the host is called.
    struct Lifetime
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool alive = true;
        int running = 0;
    };

    std::shared_ptr<Lifetime> lifetime = std::make_shared<Lifetime>();

    // The last instance to go waits for the advert workers that outlived
    // their window, so that none runs once the host may unload the module.
    FetchWorker::InstanceGuard fetchWorkerGuard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
