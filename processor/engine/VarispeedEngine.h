#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Re-reads the passing audio at a varying speed. While engaged, every input
// sample goes into a history ring and a read head that follows the speed
// curve plays it back: mode 0 slows the sound down to a stop and fades it
// out, mode 1 brings it up from a crawl and crossfades into the dry signal.
// After switch-off a short replay of the last output fades back to the dry
// input. Single-threaded: the owner guarantees that no two calls overlap.
class VarispeedEngine
{
public:
    void prepare (float newSampleRate, int newNumChannels, int newMaxBlockSize);
    void reset() noexcept;
    void setCurve (float sx, float sy, float c1x, float c1y, float c2x, float c2y, float ex, float ey) noexcept;
    void setMode (int parameterMode) noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    float getBlockSpeed (int numSamples) const noexcept;
    void updateLength() noexcept;
    float solveBezierT (float x) const noexcept;

    // Clears the tail ring (the manager does this at switch-on).
    void clearTail() noexcept { tailBuffer.clear(); }

    // Ends a fade-back under way, as if it had run out: the next block that
    // is not engaged passes the dry input.
    void endFadeBack() noexcept;

    float startPointX = 0.0f, startPointY = 0.0f;
    float control1X = 0.0f, control1Y = 0.0f;
    float control2X = 0.0f, control2Y = 0.0f;
    float endPointX = 100.0f, endPointY = 100.0f;

    float durationSeconds = 10.0f;
    float maxShiftSemitones = 36.0f;
    int lengthSamples = 1;
    int positionSamples = 0;
    float sampleRate = 44100.0f;
    int numChannels = 2;
    int maxBlockSize = 0;

    juce::AudioBuffer<float> historyBuffer;
    int historyLength = 0;
    int historyWriteIndex = 0;
    // Fractional read position in the ring, a multiple of 2^-28 of a
    // sample. It is exact however far into the ring it lies: in single
    // precision the per-sample step would be rounded to the spacing of
    // floats at the position (1/64 of a sample a few seconds into a ramp,
    // 1/8 at 192 kHz), which bends the pitch curve into audible steps.
    double readPosition = 0.0;

    juce::AudioBuffer<float> outputBuffer;
    juce::AudioBuffer<float> dryBuffer;

    bool shouldFadeOut = false;
    int fadeSamples = 0;
    float fadeSeconds = 0.3f;
    const bool endCrossfadeEnabled = true;
    float crossfadeSeconds = 0.9f;
    int crossfadeSamples = 0;

    juce::AudioBuffer<float> tailBuffer;
    int tailCapacity = 2048;
    int tailCount = 0;
    int fadeBackRemaining = 0;
    int tailIndex = 0; // newest tail sample; the fade-back reads back from it

    bool isFrozen = false;
    bool isEngaged = false;
    int mode = 0;

    // Makes process() take the plain sample-by-sample path throughout; the
    // result is the same, only slower (used to verify the faster path).
    bool sampleBySampleOnly = false;

private:
    float curveX (float t) const noexcept;
    float curveY (float t) const noexcept;
    void clearHistoryAhead (int numSamples) noexcept;
    void noteHistoryWritten (int firstIndex, int numSamples) noexcept;
    void runFadeBack (juce::AudioBuffer<float>& buffer, int numSamples, int chans) noexcept;
    void resample (juce::AudioBuffer<float>& buffer, int numSamples, int chans, double step) noexcept;

    // The history ring is cleared lazily after reset(). Indices from
    // `historyDirtyEnd` on have not been written since the ring was last
    // really cleared, so they hold zeros. At reset() everything below that
    // mark becomes stale; stale indices from `historyCleanEnd` up to
    // `historyStaleEnd` are zeroed just ahead of the write head, before
    // anything can read them.
    int historyDirtyEnd = 0;
    int historyStaleEnd = 0;
    int historyCleanEnd = 0;
};
