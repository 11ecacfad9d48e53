#include "VarispeedEngine.h"

#include <algorithm>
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

    historyBuffer.clear();
    historyDirtyEnd = 0;
    historyStaleEnd = 0;
    historyCleanEnd = 0;

    // A shorter ring (lower sample rate) may leave the heads outside it.
    if (historyWriteIndex < 0 || historyWriteIndex >= historyLength)
        historyWriteIndex = ((historyWriteIndex % historyLength) + historyLength) % historyLength;

    if (! (readPosition >= 0.0f && readPosition < (float) historyLength))
    {
        readPosition = std::isfinite (readPosition) && readPosition >= 0.0f
                         ? std::fmod (readPosition, (float) historyLength)
                         : 0.0f;

        if (! (readPosition < (float) historyLength))
            readPosition = 0.0f;
    }

    if (outputBuffer.getNumChannels() != numChannels || outputBuffer.getNumSamples() != maxBlockSize)
        outputBuffer.setSize (numChannels, maxBlockSize, false, false, true);

    if (dryBuffer.getNumChannels() != numChannels || dryBuffer.getNumSamples() != maxBlockSize)
        dryBuffer.setSize (numChannels, maxBlockSize, false, false, true);

    if (tailBuffer.getNumChannels() != numChannels || tailBuffer.getNumSamples() != tailCapacity)
        tailBuffer.setSize (numChannels, tailCapacity, false, false, true);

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
    readPosition = 0.0f;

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
            readPosition = (float) historyWriteIndex;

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

        tailIndex = tailIndex + 1 == tailLength ? 0 : tailIndex + 1;
    }

    fadeBackRemaining = remaining - count;

    if (fadeBackRemaining == 0)
    {
        tailIndex = 0;
        tailBuffer.clear();
    }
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
    const float step = 1.0f / ratio;
    const int ringLength = historyLength;
    const int firstWrite = historyWriteIndex;

    clearHistoryAhead (n);

    float* const* ring = historyBuffer.getArrayOfWritePointers();
    const float* const* in = buffer.getArrayOfReadPointers();
    float* const* resampled = outputBuffer.getArrayOfWritePointers();

    for (int i = 0; i < n; ++i)
    {
        const int w = historyWriteIndex;

        for (int ch = 0; ch < ringChans; ++ch)
            ring[ch][w] = in[ch][i];

        const float base = std::floor (readPosition);
        const float t = readPosition - base;
        int j = (int) base;

        if (j >= ringLength)
            j -= ringLength;
        if (j < 0)
            j = 0;

        const int j1 = j + 1 == ringLength ? 0 : j + 1;
        const int j2 = j1 + 1 == ringLength ? 0 : j1 + 1;
        const int jm = j == 0 ? ringLength - 1 : j - 1;

        const float t2 = t * t;
        const float t3 = t2 * t;
        const float a0 = 2.0f * t3 - 3.0f * t2 + 1.0f;
        const float a1 = t3 - 2.0f * t2 + t;
        const float a2 = 3.0f * t2 - 2.0f * t3;
        const float a3 = t3 - t2;

        for (int ch = 0; ch < ringChans; ++ch)
        {
            const float* r = ring[ch];
            const float p0 = r[j], p1 = r[j1], p2 = r[j2], pm = r[jm];
            resampled[ch][i] = p0 * a0 + 0.5f * (p1 - pm) * a1 + p1 * a2 + 0.5f * (p2 - p0) * a3;
        }

        historyWriteIndex = w + 1 == ringLength ? 0 : w + 1;
        readPosition += step;

        if (readPosition >= (float) ringLength)
            readPosition -= (float) ringLength;
    }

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
                for (int k = 0; k < n; ++k)
                {
                    const float gain = g0 + (float) k * (g1 - g0) / (float) n;

                    for (int ch = 0; ch < ringChans; ++ch)
                        out[ch][k] *= gain;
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
        readPosition = (float) historyWriteIndex;

    // Keep the newest output for the fade-back after switch-off.
    const int tailLength = tailBuffer.getNumSamples();

    if (tailLength > 0)
    {
        const int count = std::min (tailLength, n);
        float* const* tail = tailBuffer.getArrayOfWritePointers();

        for (int s = n - count; s < n; ++s)
        {
            tailIndex = tailIndex + 1 >= tailLength ? 0 : tailIndex + 1;

            for (int ch = 0; ch < ringChans; ++ch)
                tail[ch][tailIndex] = out[ch][s];
        }

        tailCount = std::min (tailCapacity, tailCount + count);
    }
}
