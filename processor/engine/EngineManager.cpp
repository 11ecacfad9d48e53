/*
 * Turns the processor's shared state into engine calls, once per call of update. update copies the
 * parameters, fade flag, curve, sample rate, channel count, block capacity and transport state. It
 * compares them with the copies cached on the previous call, then stores the new copies. On the
 * first call it creates the engine; after that it makes only the calls that each change needs.
 * getDebugInfo reports the cached trigger state for the diagnostic text.
 */
#include "EngineManager.h"
#include "../PluginProcessor.h"

namespace
{
// The fraction of the ramp played so far, kept within 0 to 1, and 0 for an engine with no length.
// For example, 24000 of 48000 samples gives 0.5.
float clampedProgress (const VarispeedEngine& e) noexcept
{
    if (e.lengthSamples <= 0)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, (float) e.positionSamples / (float) e.lengthSamples);
}
} // namespace

EngineManager::EngineManager (PluginProcessor& owner) : processor (&owner) {}

EngineManager::~EngineManager() = default;

void EngineManager::update()
{
    auto& p = *processor;

    // Reads the normalised value through the base class, so the switch counts as on from 0.5
    // upward.
    const bool trigger = static_cast<juce::AudioProcessorParameter*> (p.triggerParameter)->getValue() >= 0.5f;
    const int mode = p.modeParameter->get();
    const bool fade = p.fadeout.shouldFadeOut.load();
    const Model::Curve curve = p.curveMailbox.takeLatest();
    const float rate = p.sampleRate.load();
    const int channels = p.numChannels.load();
    const int capacity = p.maxBlockSize.load();
    const bool playing = p.isPlaying.load();

    const float values[8] = { curve.startPointX, curve.startPointY, curve.control1X, curve.control1Y,
                              curve.control2X,   curve.control2Y,   curve.endPointX,  curve.endPointY };

    // On the first call nothing is compared: every change flag stays false and the engine is built
    // from scratch below.
    const bool first = needsInit.load();
    bool curveChanged = false, preparationChanged = false, fadeChanged = false, modeChanged = false;
    bool turnedOn = false, turnedOff = false, transportStarted = false, transportStopped = false;

    if (! first)
    {
        for (size_t i = 0; i < 8; ++i)
            curveChanged = curveChanged || values[i] != cachedCurve[i].load();

        preparationChanged = rate != cachedSampleRate.load() || channels != cachedNumChannels.load()
                          || capacity != cachedBlockCapacity.load();
        fadeChanged = fade != cachedFadeOut.load();
        modeChanged = mode != cachedMode.load();

        // Only edges count: a switch held on or off over many blocks produces neither turnedOn nor
        // turnedOff.
        const bool wasTriggered = isTriggered.load();
        turnedOn = ! wasTriggered && trigger;
        turnedOff = wasTriggered && ! trigger;

        const bool wasPlaying = cachedIsPlaying.load();
        transportStarted = ! wasPlaying && playing;
        transportStopped = wasPlaying && ! playing;
    }

    // The cache is overwritten only after every comparison above, so the next call compares
    // against this call's values.
    isTriggered.store (trigger);
    cachedMode.store (mode);
    cachedFadeOut.store (fade);
    for (size_t i = 0; i < 8; ++i)
        cachedCurve[i].store (values[i]);
    cachedSampleRate.store (rate);
    cachedNumChannels.store (channels);
    cachedBlockCapacity.store (capacity);
    cachedIsPlaying.store (playing);

    if (first)
    {
        engine = std::make_unique<VarispeedEngine>();
        engine->prepare (rate, channels, capacity);
        engine->setCurve (values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]);
        engine->shouldFadeOut = fade;
        engine->setMode (mode);
    }
    else
    {
        auto& e = *engine;

        // Re-preparing comes first, so the reset, curve and mode calls below work on the new rate
        // and buffer sizes.
        if (preparationChanged)
            e.prepare (rate, channels, capacity);

        // A mode chosen in the same block as the switch-on applies to the
        // ramp that starts now; mirroring the position of that fresh ramp
        // would put it at its end before it began.
        const bool modeBeforeSwitchOn = modeChanged && turnedOn && ! e.isEngaged;

        if (modeBeforeSwitchOn)
            e.setMode (mode);

        if (turnedOn || turnedOff)
        {
            if (! e.isEngaged && trigger)
            {
                e.reset();
                e.tailIndex = 0;
                e.clearTail();
            }
            else if (e.isEngaged && ! trigger)
            {
                // A completed speed-up already ends on the dry signal.
                e.fadeBackRemaining = (e.mode == 1 && e.positionSamples >= e.lengthSamples)
                                        ? 0
                                        : std::min (e.tailCount, e.tailCapacity);
                // The next switch-on starts its ramp from the beginning.
                e.positionSamples = 0;
            }

            e.isEngaged = trigger;
            p.progress.store (clampedProgress (e));
        }

        // The reset on stop frees the engine's processing and clears its positions. The reset on
        // start begins a new ramp from the start of the ring.
        if (transportStopped)
        {
            // Stopping also ends a fade-back under way: the reset forgets the
            // tail it replays, so the next play starts on the dry input.
            e.isFrozen = true;
            e.reset();
            e.endFadeBack();
        }
        else if (transportStarted)
        {
            e.isFrozen = false;
            e.reset();
        }

        // While the switch stays on, progress is refreshed every block, and for the editor it
        // follows the position after any reset above.
        if (trigger)
            p.progress.store (clampedProgress (e));

        if (curveChanged)
            e.setCurve (values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]);

        if (fadeChanged)
            e.shouldFadeOut = fade;

        // The mode is applied after the curve, so setMode mirrors a position that updateLength has
        // already rescaled to the new length.
        if (modeChanged && ! modeBeforeSwitchOn)
            e.setMode (mode);
    }

    // Cleared only at the end, so the first call both builds the engine and fills the cache before
    // any later call compares against it.
    needsInit.store (false);
}

// The log section always carries the same fixed line.
juce::String EngineManager::getDebugInfo() const
{
    juce::String text ("-- Manager --");
    text << (isTriggered.load() ? "\nIs Stalling Out: On" : "\nIs Stalling Out: Off");
    text << "\n\n-- Debug Log --";
    text << "\nNo log data available.";
    return text;
}
