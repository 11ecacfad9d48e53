#include "VarispeedEngine.h"

#include <algorithm>
#if defined (_MSC_VER)
 #include <xmmintrin.h>
#endif
#include <cmath>
#include <limits>

namespace
{
// 1/12 as the engine has always used it.
constexpr float oneTwelfth = 0.083333336f;

// Keeps ring index arithmetic (index + block + a few samples) inside int.
constexpr int maxHistoryLength = std::numeric_limits<int>::max() / 4;

float clamp01 (float v) noexcept
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float clampCurveValue (float v) noexcept
{
    if (! (v >= 0.0f)) // below zero, or not a number
        return 0.0f;

    return v > 100.0f ? 100.0f : v;
}

int roundToIntAwayFromZero (float v) noexcept
{
    return (int) std::lround (v);
}
} // namespace

void VarispeedEngine::prepare (float newSampleRate, int newNumChannels, int newMaxBlockSize)
{
    sampleRate = newSampleRate;
    numChannels = std::max (0, newNumChannels);
    maxBlockSize = std::max (0, newMaxBlockSize);

    const float samplesNeeded = (durationSeconds + 2.0f) * sampleRate
                              * std::exp2 (maxShiftSemitones * oneTwelfth);

    if (! (samplesNeeded > 0.0f))
        historyLength = 1;
    else if (samplesNeeded >= (float) (maxHistoryLength - 1))
        historyLength = maxHistoryLength;
    else
        historyLength = (int) std::ceil (samplesNeeded) + 1;

    if (historyBuffer.getNumChannels() != numChannels || historyBuffer.getNumSamples() != historyLength)
        historyBuffer.setSize (numChannels, historyLength);

    // Zero every sample by writing it, even when the memory is fresh: the
    // system hands out large allocations as untouched pages, and touching
    // them first during a ramp would take page faults on the audio thread.
    for (int ch = 0; ch < historyBuffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (historyBuffer.getWritePointer (ch), historyLength);

    historyDirtyEnd = 0;
    historyStaleEnd = 0;
    historyCleanEnd = 0;

    // A shorter ring (lower sample rate) may leave the heads outside it.
    if (historyWriteIndex < 0 || historyWriteIndex >= historyLength)
        historyWriteIndex = ((historyWriteIndex % historyLength) + historyLength) % historyLength;

    if (! (readPosition >= 0.0 && readPosition < (double) historyLength))
    {
        readPosition = std::isfinite (readPosition) && readPosition >= 0.0
                         ? std::fmod (readPosition, (double) historyLength)
                         : 0.0;

        if (! (readPosition < (double) historyLength))
            readPosition = 0.0;
    }

    if (outputBuffer.getNumChannels() != numChannels || outputBuffer.getNumSamples() != maxBlockSize)
        outputBuffer.setSize (numChannels, maxBlockSize, false, false, true);

    if (dryBuffer.getNumChannels() != numChannels || dryBuffer.getNumSamples() != maxBlockSize)
        dryBuffer.setSize (numChannels, maxBlockSize, false, false, true);

    if (tailBuffer.getNumChannels() != numChannels || tailBuffer.getNumSamples() != tailCapacity)
        tailBuffer.setSize (numChannels, tailCapacity, false, false, true);

    // The fade-back replays the tail ring, which is cleared here: one under
    // way ends rather than fade the output through the silence.
    if (! isEngaged && fadeBackRemaining > 0)
        endFadeBack();

    tailBuffer.clear();

    if (tailIndex < 0 || tailIndex >= std::max (1, tailBuffer.getNumSamples()))
        tailIndex = 0;

    crossfadeSamples = roundToIntAwayFromZero (crossfadeSeconds * sampleRate);
    updateLength();
}

void VarispeedEngine::reset() noexcept
{
    positionSamples = 0;
    historyWriteIndex = 0;
    readPosition = 0.0;

    // The ring reads as all zeros from here on. Rather than clearing up to
    // a few hundred megabytes in this block, process() zeroes stale samples
    // just ahead of the write head. The only stale sample the read head can
    // see before the write head reaches it is the ring's last one, which the
    // interpolation looks at while the read head sits at index 0.
    historyStaleEnd = historyDirtyEnd;
    historyCleanEnd = 0;

    if (historyLength > 0 && historyStaleEnd >= historyLength)
        for (int ch = 0; ch < historyBuffer.getNumChannels(); ++ch)
            historyBuffer.setSample (ch, historyLength - 1, 0.0f);

    fadeSamples = roundToIntAwayFromZero (sampleRate * fadeSeconds);
    crossfadeSamples = roundToIntAwayFromZero (sampleRate * crossfadeSeconds);
    tailCount = 0;
}

void VarispeedEngine::setCurve (float sx, float sy, float c1x, float c1y, float c2x, float c2y, float ex, float ey) noexcept
{
    startPointX = clampCurveValue (sx);
    startPointY = clampCurveValue (sy);
    control1X = clampCurveValue (c1x);
    control1Y = clampCurveValue (c1y);
    control2X = clampCurveValue (c2x);
    control2Y = clampCurveValue (c2y);
    endPointX = clampCurveValue (ex);
    endPointY = clampCurveValue (ey);
    updateLength();
}

void VarispeedEngine::updateLength() noexcept
{
    if (! (sampleRate > 1.0f))
        return;

    const float fraction = lengthSamples > 0 ? clamp01 ((float) positionSamples / (float) lengthSamples) : 0.0f;
    const float span = std::max (std::abs (endPointX - startPointX), 0.0001f);
    const float samples = span * 0.01f * durationSeconds * sampleRate;

    lengthSamples = samples < (float) std::numeric_limits<int>::max()
                      ? std::max (1, roundToIntAwayFromZero (samples))
                      : std::numeric_limits<int>::max();
    positionSamples = roundToIntAwayFromZero ((float) lengthSamples * fraction);
}

void VarispeedEngine::setMode (int parameterMode) noexcept
{
    if (parameterMode == 1)
    {
        if (mode == 0)
            return;

        const bool finished = mode == 1 && positionSamples >= lengthSamples;

        if (isEngaged && lengthSamples > 0)
            positionSamples = lengthSamples - positionSamples;

        if (finished && historyLength > 0)
            readPosition = (double) historyWriteIndex;

        mode = 0;
    }
    else if (parameterMode == 2)
    {
        if (mode == 1)
            return;

        if (isEngaged && lengthSamples > 0)
            positionSamples = lengthSamples - positionSamples;

        mode = 1;
    }
}

float VarispeedEngine::curveX (float t) const noexcept
{
    const float mt = 1.0f - t;
    return mt * mt * mt * startPointX + 3.0f * mt * mt * t * control1X
         + 3.0f * mt * t * t * control2X + t * t * t * endPointX;
}

float VarispeedEngine::curveY (float t) const noexcept
{
    const float mt = 1.0f - t;
    return mt * mt * mt * startPointY + 3.0f * mt * mt * t * control1Y
         + 3.0f * mt * t * t * control2Y + t * t * t * endPointY;
}

float VarispeedEngine::solveBezierT (float x) const noexcept
{
    const float lo = std::min (startPointX, endPointX);
    const float hi = std::max (startPointX, endPointX);
    x = std::isnan (x) ? lo : std::clamp (x, lo, hi);

    if (std::abs (x - startPointX) < 1e-7f)
        return 0.0f;

    if (std::abs (x - endPointX) < 1e-7f)
        return 1.0f;

    float a = 0.0f, b = 1.0f, t = 0.5f;

    for (int round = 0; round < 12; ++round)
    {
        t = (a + b) * 0.5f;
        const float diff = curveX (t) - x;

        if (std::abs (diff) < 1e-6f)
            return t;

        if (diff >= 0.0f)
            b = t;
        else
            a = t;
    }

    return t;
}

float VarispeedEngine::getBlockSpeed (int numSamples) const noexcept
{
    float u0 = 0.0f, u1 = 0.0f;

    if (lengthSamples > 0)
    {
        const float inverseLength = 1.0f / (float) lengthSamples;
        u0 = clamp01 ((float) positionSamples * inverseLength);
        u1 = clamp01 ((float) (positionSamples + numSamples) * inverseLength);
    }

    const float a = mode == 0 ? startPointX : endPointX;
    const float b = mode == 0 ? endPointX : startPointX;
    const float x0 = a + (b - a) * u0;
    const float x1 = a + (b - a) * u1;

    const float y0 = curveY (solveBezierT (x0));
    const float y1 = curveY (solveBezierT (x1));

    const float r0 = std::exp2 (y0 * 0.01f * maxShiftSemitones * oneTwelfth);
    const float r1 = std::exp2 (y1 * 0.01f * maxShiftSemitones * oneTwelfth);

    const float ratio = (r0 + r1) * 0.5f;
    return std::abs (ratio - 1.0f) < 1e-5f ? 1.0f : ratio;
}

void VarispeedEngine::clearHistoryAhead (int numSamples) noexcept
{
    if (historyCleanEnd >= historyStaleEnd)
        return;

    // Everything the block writes, plus the two samples the interpolation
    // looks ahead of the newest one.
    const int end = std::min (historyWriteIndex + numSamples + 3, historyStaleEnd);

    if (end <= historyCleanEnd)
        return;

    for (int ch = 0; ch < historyBuffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (historyBuffer.getWritePointer (ch, historyCleanEnd), end - historyCleanEnd);

    historyCleanEnd = end;
}

void VarispeedEngine::noteHistoryWritten (int firstIndex, int numSamples) noexcept
{
    if (firstIndex + numSamples >= historyLength)
        historyDirtyEnd = historyLength;
    else
        historyDirtyEnd = std::max (historyDirtyEnd, firstIndex + numSamples);
}

void VarispeedEngine::runFadeBack (juce::AudioBuffer<float>& buffer, int numSamples, int chans) noexcept
{
    const int tailLength = tailBuffer.getNumSamples();

    if (tailLength <= 0)
    {
        fadeBackRemaining = 0;
        return;
    }

    chans = std::min (chans, tailBuffer.getNumChannels());

    const int remaining = fadeBackRemaining;
    const int count = std::min (remaining, numSamples);
    const float denominator = (float) std::max (tailCount - 1, 1);
    const float* const* tail = tailBuffer.getArrayOfReadPointers();
    float* const* out = buffer.getArrayOfWritePointers();

    for (int i = 0; i < count; ++i)
    {
        const float w = clamp01 ((float) (tailCount - remaining + i) / denominator);

        for (int ch = 0; ch < chans; ++ch)
            out[ch][i] = (1.0f - w) * tail[ch][tailIndex] + w * out[ch][i];

        // Backwards through the ring: newest sample first, then the ones
        // played before it, so the replay stays one continuous line of what
        // was really played (time-reversed) and never jumps to the oldest
        // sample or into an unwritten slot.
        tailIndex = tailIndex == 0 ? tailLength - 1 : tailIndex - 1;
    }

    fadeBackRemaining = remaining - count;

    if (fadeBackRemaining == 0)
        endFadeBack();
}

void VarispeedEngine::endFadeBack() noexcept
{
    fadeBackRemaining = 0;
    tailIndex = 0;
    tailBuffer.clear();
}

namespace
{
// The read head moves in fixed point, in steps of 2^-28 of a sample: the
// position stays exact however far into the ring it gets (a ring holds fewer
// than 2^25 samples, so position and fraction fit the 53 bits of a double),
// and a step is added in one integer operation.
constexpr int fractionBits = 28;
constexpr juce::int64 fractionMask = ((juce::int64) 1 << fractionBits) - 1;
constexpr double fixedOne = (double) ((juce::int64) 1 << fractionBits);
constexpr float fractionScale = 1.0f / (float) ((juce::int64) 1 << fractionBits);

// Where one output sample reads the ring: the four neighbours and the
// cubic's weights for its fractional position.
struct ReadTap
{
    int jm, j, j1, j2;
    float a0, a1, a2, a3;
};

struct Weights
{
    float a0, a1, a2, a3;
};

inline Weights weightsFor (float t) noexcept
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return { 2.0f * t3 - 3.0f * t2 + 1.0f, t3 - 2.0f * t2 + t, 3.0f * t2 - 2.0f * t3, t3 - t2 };
}

inline void prefetch (const float* address) noexcept
{
   #if defined (__GNUC__) || defined (__clang__)
    __builtin_prefetch (address);
   #elif defined (_MSC_VER) && (defined (_M_X64) || defined (_M_IX86))
    _mm_prefetch (reinterpret_cast<const char*> (address), _MM_HINT_T0);
   #else
    juce::ignoreUnused (address);
   #endif
}

inline float fractionOf (juce::int64 position) noexcept
{
    return (float) (int) (position & fractionMask) * fractionScale;
}

ReadTap makeTap (juce::int64 position, int ringLength) noexcept
{
    int j = (int) (position >> fractionBits);

    if (j >= ringLength)
        j -= ringLength;
    if (j < 0)
        j = 0;

    const auto w = weightsFor (fractionOf (position));

    ReadTap tap;
    tap.j = j;
    tap.j1 = j + 1 == ringLength ? 0 : j + 1;
    tap.j2 = tap.j1 + 1 == ringLength ? 0 : tap.j1 + 1;
    tap.jm = j == 0 ? ringLength - 1 : j - 1;
    tap.a0 = w.a0;
    tap.a1 = w.a1;
    tap.a2 = w.a2;
    tap.a3 = w.a3;
    return tap;
}

// Catmull-Rom (cubic Hermite) through pm, p0, p1, p2.
inline float interpolate (float pm, float p0, float p1, float p2, float a0, float a1, float a2, float a3) noexcept
{
    return p0 * a0 + 0.5f * (p1 - pm) * a1 + p1 * a2 + 0.5f * (p2 - p0) * a3;
}

inline float interpolate (const float* r, const ReadTap& tap) noexcept
{
    return interpolate (r[tap.jm], r[tap.j], r[tap.j1], r[tap.j2], tap.a0, tap.a1, tap.a2, tap.a3);
}
} // namespace

// Writes every input sample into the history ring and reads the output back
// at the read head, one sample after the other: each sample is written
// before the read that follows it, and a read near the write head sees what
// the ring held before this block for the samples not written yet.
//
// Most of the time the read head is well behind the write head, and then no
// read of a stretch of samples can reach a sample that the same stretch
// writes later. For such a stretch the input is written in one go and the
// reads follow, which gives the very same result with far less work.
void VarispeedEngine::resample (juce::AudioBuffer<float>& buffer, int n, int chans, double step) noexcept
{
    constexpr int stretch = 64;
    const int ringLength = historyLength;
    const juce::int64 ringFixed = (juce::int64) ringLength << fractionBits;
    const juce::int64 stepFixed = std::llround (step * fixedOne);
    const juce::int64 oneFixed = (juce::int64) 1 << fractionBits;

    float* const* ring = historyBuffer.getArrayOfWritePointers();
    const float* const* in = buffer.getArrayOfReadPointers();
    float* const* resampled = outputBuffer.getArrayOfWritePointers();

    // The heads live in locals: stores into the ring could otherwise alias
    // them and force a reload on every sample.
    int writeIndex = historyWriteIndex;
    juce::int64 readAt = std::llround (readPosition * fixedOne);

    if (readAt >= ringFixed)
        readAt %= ringFixed;
    if (readAt < 0)
        readAt = 0;

    for (int start = 0; start < n; start += stretch)
    {
        const int m = std::min (stretch, n - start);

        // How far the read head trails the write head; it only grows within
        // a block, as the read head never moves faster than one sample per
        // sample.
        juce::int64 lag = ((juce::int64) writeIndex << fractionBits) - readAt;
        if (lag < 0)
            lag += ringFixed;

        const juce::int64 lastLag = lag + (juce::int64) (m - 1) * (oneFixed - stepFixed);
        const bool clearOfWrites = ! sampleBySampleOnly
                                && lag >= 3 * oneFixed
                                && lastLag <= (juce::int64) (ringLength - m - 4) * oneFixed;

        if (! clearOfWrites)
        {
            for (int k = 0; k < m; ++k)
            {
                const int i = start + k;

                for (int ch = 0; ch < chans; ++ch)
                    ring[ch][writeIndex] = in[ch][i];

                const auto tap = makeTap (readAt, ringLength);

                for (int ch = 0; ch < chans; ++ch)
                    resampled[ch][i] = interpolate (ring[ch], tap);

                writeIndex = writeIndex + 1 == ringLength ? 0 : writeIndex + 1;
                readAt += stepFixed;

                if (readAt >= ringFixed)
                    readAt -= ringFixed;
            }

            continue;
        }

        const int firstPart = std::min (m, ringLength - writeIndex);

        for (int ch = 0; ch < chans; ++ch)
        {
            juce::FloatVectorOperations::copy (ring[ch] + writeIndex, in[ch] + start, firstPart);

            if (firstPart < m)
                juce::FloatVectorOperations::copy (ring[ch], in[ch] + start + firstPart, m - firstPart);
        }

        writeIndex += m;
        if (writeIndex >= ringLength)
            writeIndex -= ringLength;

        if (readAt >= oneFixed && readAt + (juce::int64) (m + 3) * oneFixed < ringFixed)
        {
            // No neighbour of this stretch wraps round the ring's end: the
            // taps are plain offsets and their weights vectorise.
            int index[stretch];
            int fraction[stretch];
            float w0[stretch], w1[stretch], w2[stretch], w3[stretch];

            for (int k = 0; k < m; ++k)
            {
                index[k] = (int) (readAt >> fractionBits);
                fraction[k] = (int) (readAt & fractionMask);
                readAt += stepFixed;
            }

            // The read head trails the write head by seconds of audio, far
            // out of cache at high rates: ask for the next stretch early.
            for (int ch = 0; ch < chans; ++ch)
                for (int ahead = 0; ahead < 3; ++ahead)
                    prefetch (ring[ch] + index[m - 1] + 16 + 16 * ahead);

            for (int k = 0; k < m; ++k)
            {
                const auto w = weightsFor ((float) fraction[k] * fractionScale);
                w0[k] = w.a0;
                w1[k] = w.a1;
                w2[k] = w.a2;
                w3[k] = w.a3;
            }

            int ch = 0;

            // Channels in pairs, sharing the taps' loads.
            for (; ch + 1 < chans; ch += 2)
            {
                const float* ra = ring[ch];
                const float* rb = ring[ch + 1];
                float* outA = resampled[ch] + start;
                float* outB = resampled[ch + 1] + start;

                for (int k = 0; k < m; ++k)
                {
                    const int j = index[k];
                    const float a0 = w0[k], a1 = w1[k], a2 = w2[k], a3 = w3[k];
                    outA[k] = interpolate (ra[j - 1], ra[j], ra[j + 1], ra[j + 2], a0, a1, a2, a3);
                    outB[k] = interpolate (rb[j - 1], rb[j], rb[j + 1], rb[j + 2], a0, a1, a2, a3);
                }
            }

            for (; ch < chans; ++ch)
            {
                const float* r = ring[ch];
                float* out = resampled[ch] + start;

                for (int k = 0; k < m; ++k)
                {
                    const float* p = r + index[k];
                    out[k] = interpolate (p[-1], p[0], p[1], p[2], w0[k], w1[k], w2[k], w3[k]);
                }
            }
        }
        else
        {
            ReadTap taps[stretch];

            for (int k = 0; k < m; ++k)
            {
                taps[k] = makeTap (readAt, ringLength);
                readAt += stepFixed;

                if (readAt >= ringFixed)
                    readAt -= ringFixed;
            }

            for (int ch = 0; ch < chans; ++ch)
            {
                const float* r = ring[ch];
                float* out = resampled[ch] + start;

                for (int k = 0; k < m; ++k)
                    out[k] = interpolate (r, taps[k]);
            }
        }
    }

    historyWriteIndex = writeIndex;
    readPosition = (double) readAt / fixedOne;
}

void VarispeedEngine::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (isFrozen)
        return;

    const int n = buffer.getNumSamples();

    if (n <= 0)
        return;

    // Reuses the memory when it is large enough; grows only for a block
    // longer than any before.
    outputBuffer.setSize (numChannels, n, false, false, true);
    dryBuffer.setSize (numChannels, n, false, false, true);

    const int chans = std::min (buffer.getNumChannels(), numChannels);

    for (int ch = 0; ch < chans; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, n);

    if (! isEngaged)
    {
        if (fadeBackRemaining > 0)
            runFadeBack (buffer, n, chans);

        return;
    }

    if (lengthSamples < 1 || historyLength < 1)
        return;

    const int ringChans = std::min ({ chans, historyBuffer.getNumChannels(), tailBuffer.getNumChannels() });
    const float ratio = getBlockSpeed (n);
    const double step = (double) (1.0f / ratio);
    const int firstWrite = historyWriteIndex;

    clearHistoryAhead (n);
    resample (buffer, n, ringChans, step);

    noteHistoryWritten (firstWrite, n);

    for (int ch = 0; ch < ringChans; ++ch)
        buffer.copyFrom (ch, 0, outputBuffer, ch, 0, n);

    float* const* out = buffer.getArrayOfWritePointers();
    const float* const* dry = dryBuffer.getArrayOfReadPointers();
    const int p = positionSamples;

    if (mode == 0)
    {
        const int d = shouldFadeOut ? lengthSamples : fadeSamples;

        if (d > 0)
        {
            const float g0 = clamp01 ((float) (lengthSamples - p) / (float) d);
            const float g1 = clamp01 ((float) (lengthSamples - p - n) / (float) d);

            if (! (g0 == 1.0f && g1 == 1.0f))
                for (int ch = 0; ch < ringChans; ++ch)
                {
                    float* samples = out[ch];

                    for (int k = 0; k < n; ++k)
                        samples[k] *= g0 + (float) k * (g1 - g0) / (float) n;
                }
        }
    }
    else if (endCrossfadeEnabled && crossfadeSamples > 0)
    {
        const int firstInFade = std::max (0, lengthSamples - p - crossfadeSamples);

        for (int i = firstInFade; i < n; ++i)
        {
            const int c = std::max (lengthSamples - p - i, 0);

            if (c > crossfadeSamples)
                continue;

            const float w = clamp01 ((float) c / (float) crossfadeSamples);

            for (int ch = 0; ch < ringChans; ++ch)
                out[ch][i] = (1.0f - w) * dry[ch][i] + w * out[ch][i];
        }
    }

    positionSamples = std::min (lengthSamples, p + n);

    if (mode == 1 && p < lengthSamples && positionSamples >= lengthSamples && historyLength > 0)
        readPosition = (double) historyWriteIndex;

    // Keep the newest output for the fade-back after switch-off.
    const int tailLength = tailBuffer.getNumSamples();

    if (tailLength > 0)
    {
        // The samples go to the positions after tailIndex, which ends on
        // the newest one.
        const int count = std::min (tailLength, n);
        const int first = tailIndex + 1 >= tailLength ? 0 : tailIndex + 1;
        const int firstPart = std::min (count, tailLength - first);

        for (int ch = 0; ch < ringChans; ++ch)
        {
            float* tail = tailBuffer.getWritePointer (ch);
            const float* newest = out[ch] + (n - count);
            juce::FloatVectorOperations::copy (tail + first, newest, firstPart);
            juce::FloatVectorOperations::copy (tail, newest + firstPart, count - firstPart);
        }

        tailIndex = (first + count - 1) % tailLength;
        tailCount = std::min (tailCapacity, tailCount + count);
    }
}
