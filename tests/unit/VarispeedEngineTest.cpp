/*
 * Exercises VarispeedEngine directly, without the processor. The engine keeps a history ring of
 * the input and re-reads it with a read head whose speed follows a Bezier curve over the ramp,
 * applying a gain. It also keeps a tail ring of recent output, which is replayed and crossfaded
 * into the dry input after switch-off. The helpers stand in for the manager: makeEngine prepares
 * and configures an engine, switchOn and switchOff set the fields the manager sets, and run feeds
 * a deterministic signal block by block and hands each result to a check.
 */
#include <gtest/gtest.h>

#include "processor/engine/VarispeedEngine.h"
#include "processor/state/Model.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int blockSize = 512;

void setCurve (VarispeedEngine& e, const Model::Curve& c)
{
    e.setCurve (c.startPointX, c.startPointY, c.control1X, c.control1Y,
                c.control2X, c.control2Y, c.endPointX, c.endPointY);
}

// An engine as the manager leaves it: prepared, default curve, mode set.
std::unique_ptr<VarispeedEngine> makeEngine (float rate = 44100.0f, int channels = 2, int parameterMode = 1,
                                             bool fade = true)
{
    // parameterMode is the host-facing value: 1 slows down and 2 speeds up; later tests show
    // setMode(1) storing mode 0 and setMode(3) storing mode 1.
    auto e = std::make_unique<VarispeedEngine>();
    e->prepare (rate, channels, blockSize);
    setCurve (*e, Model::defaultCurve());
    e->shouldFadeOut = fade;
    e->setMode (parameterMode);
    return e;
}

// What the manager does at switch-on and switch-off.
void switchOn (VarispeedEngine& e)
{
    // reset restarts the ramp; the tail ring is then emptied from index 0, so a later fade-back
    // replays only what this run played.
    e.reset();
    e.tailIndex = 0;
    e.clearTail();
    e.isEngaged = true;
}

void switchOff (VarispeedEngine& e)
{
    // A finished speed-up is already playing the dry input and needs no fade-back; otherwise the
    // fade-back replays as many tail samples as were recorded, capped at the tail's capacity.
    e.fadeBackRemaining = (e.mode == 1 && e.positionSamples >= e.lengthSamples)
                            ? 0 : std::min (e.tailCount, e.tailCapacity);
    e.positionSamples = 0;
    e.isEngaged = false;
}

// A deterministic stereo test signal; sample index is absolute.
float signal (int channel, long long index)
{
    const double t = (double) index;
    // Two sines per channel at different frequencies, peaking at most 0.5 + 0.25 = 0.75, so the
    // channels differ and a misplaced or swapped sample changes the output.
    return (float) (0.5 * std::sin (t * (channel == 0 ? 0.031 : 0.047)) + 0.25 * std::sin (t * 0.0071 + channel));
}

void fill (juce::AudioBuffer<float>& b, long long start)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, signal (ch, start + i));
}

void fillConstant (juce::AudioBuffer<float>& b, float v)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), v, b.getNumSamples());
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // memcmp compares bit patterns, so even a rounding difference, or -0 against 0, counts as a
    // mismatch.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

// Runs `total` samples through the engine in blocks, calling `check` with the
// processed block, the dry block and the absolute index of its first sample.
template <typename Check>
void run (VarispeedEngine& e, long long& clock, int total, Check&& check, int channels = 2, int block = blockSize)
{
    // Buffers keep their allocation across blocks while the last block shrinks to what remains,
    // e.g. total 1000 with block 512 gives blocks of 512 and 488.
    juce::AudioBuffer<float> buffer (channels, block), dry (channels, block);

    for (int done = 0; done < total; done += block)
    {
        const int n = std::min (block, total - done);
        buffer.setSize (channels, n, false, false, true);
        dry.setSize (channels, n, false, false, true);
        fill (buffer, clock);
        // The dry copy is taken first because process overwrites buffer in place.
        dry.makeCopyOf (buffer, true);
        e.process (buffer);
        // check runs before clock advances, so its third argument is the absolute index of the
        // block's first sample.
        check (buffer, dry, clock);
        clock += n;
    }
}

void runQuietly (VarispeedEngine& e, long long& clock, int total)
{
    run (e, clock, total, [] (auto&, auto&, long long) {});
}
} // namespace

TEST (VarispeedEngine, HistoryRingHoldsTwelveSecondsAtTheSlowestSpeed)
{
    // Each length is rate × 12 s × 8 (one eighth is the slowest speed) plus one sample, e.g. 44100
    // × 96 + 1 = 4233601.
    const struct { float rate; int length; } cases[] = {
        { 44100.0f, 4233601 }, { 48000.0f, 4608001 }, { 96000.0f, 9216001 }, { 192000.0f, 18432001 },
    };

    for (const auto& c : cases)
    {
        VarispeedEngine e;
        e.prepare (c.rate, 2, blockSize);
        EXPECT_EQ (e.historyLength, c.length) << c.rate;
        EXPECT_EQ (e.historyBuffer.getNumSamples(), c.length);
        EXPECT_EQ (e.historyBuffer.getNumChannels(), 2);
    }
}

TEST (VarispeedEngine, DefaultCurveTimingAt44k)
{
    auto e = makeEngine();
    // The default curve's x span of 0..100 gives 441000 samples, ten seconds at 44.1 kHz; after
    // reset the fade is 13230 samples (0.3 s) and the speed-up crossfade is 39690 (0.9 s).
    EXPECT_EQ (e->lengthSamples, 441000);
    e->reset();
    EXPECT_EQ (e->fadeSamples, 13230);
    EXPECT_EQ (e->crossfadeSamples, 39690);

    // Slow down: starts at normal speed and ends at one eighth.
    EXPECT_NEAR (e->getBlockSpeed (blockSize), 1.0f, 0.01f);
    // The last block of the ramp, where the curve reaches the end point's y of 100, reads a ratio
    // of 8, i.e. one eighth speed.
    e->positionSamples = e->lengthSamples - blockSize;
    EXPECT_NEAR (e->getBlockSpeed (blockSize), 8.0f, 0.01f);

    // Speed up runs the same curve backwards.
    e->setMode (2);
    e->positionSamples = 0;
    EXPECT_NEAR (e->getBlockSpeed (blockSize), 8.0f, 0.01f);
    e->positionSamples = e->lengthSamples - blockSize;
    EXPECT_NEAR (e->getBlockSpeed (blockSize), 1.0f, 0.01f);
}

TEST (VarispeedEngine, CurveValuesAreClampedToPercentRange)
{
    VarispeedEngine e;
    e.prepare (44100.0f, 2, blockSize);
    // NaN becomes 0, the infinities become the ends of 0..100 and only 55.5 is kept as given; the
    // clamped x span is still 0..100, so the length stays at the default 441000.
    e.setCurve (std::nanf (""), -5.0f, 150.0f, 100.0f, 0.0f, 55.5f, INFINITY, -INFINITY);
    EXPECT_EQ (e.startPointX, 0.0f);
    EXPECT_EQ (e.startPointY, 0.0f);
    EXPECT_EQ (e.control1X, 100.0f);
    EXPECT_EQ (e.control1Y, 100.0f);
    EXPECT_EQ (e.control2X, 0.0f);
    EXPECT_EQ (e.control2Y, 55.5f);
    EXPECT_EQ (e.endPointX, 100.0f);
    EXPECT_EQ (e.endPointY, 0.0f);
    EXPECT_EQ (e.lengthSamples, 441000);
}

TEST (VarispeedEngine, ZeroWidthCurveCompletesInTheFirstBlock)
{
    auto e = makeEngine();
    // All four x values at 40 leave a zero-width span; the length is held at one sample rather
    // than zero, so the ramp ends within the first block.
    e->setCurve (40.0f, 0.0f, 40.0f, 50.0f, 40.0f, 50.0f, 40.0f, 100.0f);
    EXPECT_EQ (e->lengthSamples, 1);

    switchOn (*e);
    long long clock = 0;
    run (*e, clock, blockSize, [] (auto&, auto&, long long) {});
    EXPECT_EQ (e->positionSamples, e->lengthSamples);
}

TEST (VarispeedEngine, PositionIsKeptRelativeAcrossModeAndCurveChanges)
{
    // Switching between speed-up and slow-down mirrors the position in the ramp: 100000 becomes
    // 441000 − 100000 = 341000, and the midpoint 220500 maps to itself.
    const struct { int before; int after; } mirrors[] = { { 220500, 220500 }, { 100000, 341000 }, { 0, 441000 } };

    for (const auto& m : mirrors)
    {
        // Starts engaged in speed-up, since only an engaged engine mirrors its position.
        auto e = makeEngine (44100.0f, 2, 2);
        e->isEngaged = true;
        e->positionSamples = m.before;
        e->setMode (1);
        EXPECT_EQ (e->mode, 0);
        EXPECT_EQ (e->positionSamples, m.after);
        e->setMode (1); // already slowing down: nothing changes
        EXPECT_EQ (e->positionSamples, m.after);
    }

    auto e = makeEngine();
    e->positionSamples = 220500;
    // endPointX 50 halves the span, so the length becomes 220500 and the position keeps its
    // fraction: 220500 of 441000 becomes 110250 of 220500.
    e->setCurve (0.0f, 0.0f, 33.0f, 20.0f, 40.0f, 80.0f, 50.0f, 100.0f);
    EXPECT_EQ (e->lengthSamples, 220500);
    EXPECT_EQ (e->positionSamples, 110250);

    // A disengaged engine keeps its position when the mode changes.
    e->isEngaged = false;
    e->setMode (2);
    EXPECT_EQ (e->positionSamples, 110250);
    // 3 is out of range and is held to speed-up, engine mode 1.
    e->setMode (3);
    EXPECT_EQ (e->mode, 1);
}

TEST (VarispeedEngine, FrozenEngineLeavesBlocksBitIdentical)
{
    auto e = makeEngine();
    switchOn (*e);
    // A frozen engine passes audio bit for bit and does not advance the ramp, even while engaged.
    e->isFrozen = true;

    long long clock = 0;
    run (*e, clock, 20 * blockSize, [] (auto& out, auto& dry, long long) { EXPECT_TRUE (identical (out, dry)); });
    EXPECT_EQ (e->positionSamples, 0);
}

TEST (VarispeedEngine, DisengagedEnginePassesAudioThrough)
{
    auto e = makeEngine();
    long long clock = 0;
    run (*e, clock, 10 * blockSize, [] (auto& out, auto& dry, long long) { EXPECT_TRUE (identical (out, dry)); });
}

// With a constant input the re-read signal stays at that constant, so what
// comes out is the slow-down gain itself.
TEST (VarispeedEngine, SlowDownGainFollowsTheFadeSetting)
{
    for (const bool fade : { true, false })
    {
        auto e = makeEngine (44100.0f, 2, 1, fade);
        switchOn (*e);
        const int length = e->lengthSamples;
        juce::AudioBuffer<float> buffer (2, blockSize);
        long long clock = 0;
        int worst = 0;

        // Runs four blocks past the ramp so the silence after its end is checked too.
        while (clock < length + 4 * blockSize)
        {
            fillConstant (buffer, 1.0f);
            e->process (buffer);

            for (int i = 0; i < blockSize; ++i)
            {
                const long long k = clock + i;
                // With fade on, the gain falls linearly from 1 to 0 across the whole ramp, e.g.
                // 0.5 at k = 220500; with fade off it stays 1 until the last 13230 samples, then
                // falls linearly; after the ramp it is 0.
                float expected;

                if (k >= length)
                    expected = 0.0f;
                else if (fade)
                    expected = (float) (length - k) / (float) length;
                else
                    expected = std::min (1.0f, (float) (length - k) / 13230.0f);

                for (int ch = 0; ch < 2; ++ch)
                {
                    const float got = buffer.getSample (ch, i);

                    // The gain is interpolated linearly over each block, so
                    // the blocks in which a fade begins or the ramp ends
                    // bend away from the ideal line by up to a block's
                    // worth of gain, and only blocks that start after the
                    // ramp are exactly silent.
                    const auto straddles = [&] (long long mark) { return clock < mark && clock + blockSize > mark; };
                    const bool bent = straddles (length) || (! fade && straddles (length - 13230));

                    // Misses inside the ramp are counted and reported once per fade setting;
                    // samples up to index 2048 are not compared.
                    if (clock >= length)
                        ASSERT_EQ (got, 0.0f) << "sample " << k;
                    else if (k > 2048 && std::abs (got - expected) > (bent ? 0.05f : 1.0e-3f))
                        ++worst;
                }
            }

            clock += blockSize;
        }

        EXPECT_EQ (worst, 0) << (fade ? "fade on" : "fade off");
    }
}

TEST (VarispeedEngine, SpeedUpEndsOnTheDryInput)
{
    auto e = makeEngine (44100.0f, 2, 2);
    switchOn (*e);
    const int length = e->lengthSamples;
    // Equals the engine's crossfadeSamples for the default curve at 44.1 kHz.
    const int crossfade = 39690;
    long long clock = 0;
    int crossfadeSamplesSeen = 0;

    run (*e, clock, length + 20 * blockSize, [&] (auto& out, auto& dry, long long start)
    {
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const long long k = start + i;

            for (int ch = 0; ch < 2; ++ch)
            {
                // From the ramp's end on, every sample must equal the dry input exactly; the
                // counter only confirms that the run passed the crossfade's midpoint once per
                // channel, giving 2.
                if (k >= length)
                    ASSERT_EQ (out.getSample (ch, i), dry.getSample (ch, i)) << "sample " << k;
                else if (k == length - crossfade / 2)
                    ++crossfadeSamplesSeen;
            }
        }
    });

    EXPECT_EQ (crossfadeSamplesSeen, 2);
    EXPECT_EQ (e->positionSamples, length);
    // The read head has jumped to the live position.
    EXPECT_EQ (e->readPosition, (double) e->historyWriteIndex);
}

TEST (VarispeedEngine, SpeedUpCrossfadeIsLinearBetweenReReadAndDry)
{
    // Re-read signal 0 (input was silent before), dry 1: the output is the
    // crossfade's dry weight.
    auto e = makeEngine (44100.0f, 1, 2);
    switchOn (*e);
    const int length = e->lengthSamples;
    const int crossfade = e->crossfadeSamples;

    // Silence until the read head can only see silence during the fade.
    juce::AudioBuffer<float> buffer (1, blockSize);
    long long clock = 0;

    // Silence stops eight blocks before the crossfade begins, so the crossfade starts with only
    // silence behind the read head.
    while (clock + blockSize <= length - crossfade - 8 * blockSize)
    {
        buffer.clear();
        e->process (buffer);
        clock += blockSize;
    }

    int checked = 0;
    // Ring index where the first loud sample is written; ring positions below it hold only
    // silence, and the ring is far longer than the ramp, so there is no wrap.
    const int firstLoud = e->historyWriteIndex;

    while (clock < length)
    {
        fillConstant (buffer, 1.0f);
        const double readAt = e->readPosition;
        e->process (buffer);

        // Only while the read head is still in the silent part.
        if (readAt + blockSize + 3.0 < (double) firstLoud)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const long long k = clock + i;
                // c counts the samples left in the ramp, and the re-read weight is c / crossfade;
                // with re-read 0 and dry 1 the output is the dry weight 1 − w, e.g. 0.5 at c =
                // 19845.
                const long long c = std::max (0LL, length - k);

                if (c <= crossfade)
                {
                    const float w = (float) c / (float) crossfade;
                    EXPECT_NEAR (buffer.getSample (0, i), 1.0f - w, 1.0e-6f) << k;
                    ++checked;
                }
            }
        }

        clock += blockSize;
    }

    // At least 1000 compared samples are required, so the test cannot pass by checking nothing.
    EXPECT_GT (checked, 1000);
}

TEST (VarispeedEngine, FadeBackReplaysTheTailIntoTheDryInput)
{
    auto e = makeEngine();
    switchOn (*e);
    long long clock = 0;
    juce::AudioBuffer<float> lastOut;
    // 40 blocks of 512 is 20480 samples, far more than the tail's 2048, so the tail ring is full.
    run (*e, clock, 40 * blockSize, [&] (auto& out, auto&, long long) { lastOut.makeCopyOf (out); });

    ASSERT_EQ (e->tailCount, 2048);
    // tailIndex names the newest slot, which must hold the last output sample the host received.
    const int newest = e->tailIndex;
    const float newestSample[2] = { e->tailBuffer.getSample (0, newest), e->tailBuffer.getSample (1, newest) };
    EXPECT_EQ (newestSample[0], lastOut.getSample (0, blockSize - 1));
    EXPECT_EQ (newestSample[1], lastOut.getSample (1, blockSize - 1));

    switchOff (*e);
    EXPECT_EQ (e->fadeBackRemaining, 2048);

    long long fadeStart = clock;
    run (*e, clock, 8 * blockSize, [&] (auto& out, auto& dry, long long start)
    {
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            // k is the offset from switch-off: offset 0 replays the newest tail sample, and from
            // offset 2047 on the output is the dry input exactly.
            const long long k = start + i - fadeStart;

            for (int ch = 0; ch < 2; ++ch)
            {
                if (k == 0)
                    EXPECT_EQ (out.getSample (ch, i), newestSample[ch]);
                else if (k >= 2047)
                    ASSERT_EQ (out.getSample (ch, i), dry.getSample (ch, i)) << k;
            }
        }
    });

    // The fade-back is used up and the tail index is rewound to 0.
    EXPECT_EQ (e->fadeBackRemaining, 0);
    EXPECT_EQ (e->tailIndex, 0);
}

// Cancelling must not click: the fade-back replays what was really played,
// newest first, and crossfades into the dry input without a jump.
TEST (VarispeedEngine, FadeBackIsAsSmoothAsTheInput)
{
    enum class Input { sine, noise };
    const struct
    {
        const char* name;
        Input input;
        int parameterMode;
        int rampSamples; // played before the switch-off
    } cases[] = {
        { "sine, short ramp (tail not full)", Input::sine, 1, 3 * 256 },
        { "sine, long ramp (full tail)", Input::sine, 1, 60 * 256 },
        { "sine, mid spin-up", Input::sine, 2, 40 * 256 },
        { "noise, short ramp (tail not full)", Input::noise, 1, 5 * 256 },
        { "noise, long ramp (full tail)", Input::noise, 1, 60 * 256 },
        { "noise, mid spin-up", Input::noise, 2, 40 * 256 },
    };

    constexpr int block = 256;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases switch off with the tail only partly filled (768 or 1280 samples), with it
        // full, or in the middle of a speed-up.
        auto e = makeEngine (44100.0f, 2, c.parameterMode);
        switchOn (*e);

        // A fixed seed makes the noise repeatable; the noise ignores the index and draws a new
        // value per call, so the two channels get independent noise.
        juce::Random random (7);
        long long clock = 0;
        auto inputSample = [&] (int ch, long long index)
        {
            if (c.input == Input::noise)
                return 0.4f * (random.nextFloat() * 2.0f - 1.0f);

            const double t = (double) index;
            return (float) (0.4 * std::sin (t * 2.0 * juce::MathConstants<double>::pi * (ch == 0 ? 220.0 : 330.0) / 44100.0));
        };

        std::vector<float> output[2], input[2];
        juce::AudioBuffer<float> buffer (2, block), dry (2, block);

        auto play = [&] (int total)
        {
            for (int done = 0; done < total; done += block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (ch, i, inputSample (ch, clock + i));

                dry.makeCopyOf (buffer, true);
                e->process (buffer);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                    {
                        output[ch].push_back (buffer.getSample (ch, i));
                        input[ch].push_back (dry.getSample (ch, i));
                    }

                clock += block;
            }
        };

        play (c.rampSamples);
        const int tailCount = e->tailCount;
        // The tail records every played sample up to its 2048-sample capacity.
        ASSERT_EQ (tailCount, std::min (c.rampSamples, 2048));
        const float newest[2] = { e->tailBuffer.getSample (0, e->tailIndex), e->tailBuffer.getSample (1, e->tailIndex) };

        switchOff (*e);
        ASSERT_EQ (e->fadeBackRemaining, tailCount);
        const size_t fadeStart = output[0].size();
        play (tailCount + 4 * block);

        for (int ch = 0; ch < 2; ++ch)
        {
            float inputStep = 0.0f, outputStep = 0.0f;

            for (size_t k = 1; k < input[ch].size(); ++k)
                inputStep = std::max (inputStep, std::abs (input[ch][k] - input[ch][k - 1]));

            // From the last ramp sample through the fade-back and into the dry signal.
            for (size_t k = fadeStart; k < output[ch].size(); ++k)
                outputStep = std::max (outputStep, std::abs (output[ch][k] - output[ch][k - 1]));

            // The allowed jump is 1.5 times the input's largest step; the loop from fadeStart also
            // compares the first fade-back sample with the last ramp sample, so the switch-off
            // point itself is covered.
            EXPECT_LE (outputStep, 1.5f * inputStep) << "channel " << ch;
            EXPECT_EQ (output[ch][fadeStart], newest[ch]) << "channel " << ch;

            // After tailCount samples the fade-back is over and the output is the dry input bit
            // for bit.
            for (size_t k = fadeStart + (size_t) tailCount; k < output[ch].size(); ++k)
                ASSERT_EQ (output[ch][k], input[ch][k]) << "channel " << ch << ", sample " << k - fadeStart;
        }
    }
}

TEST (VarispeedEngine, TailRingKeepsBothChannelsInStep)
{
    auto e = makeEngine();
    switchOn (*e);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fill (buffer, 1000);
    e->process (buffer);

    // After one block from an empty tail, the index has moved by 512 and slot 0 still holds the
    // cleared zero: each write advances the index first, so block sample i lands in slot i + 1 and
    // tailIndex always names the newest slot.
    EXPECT_EQ (e->tailCount, blockSize);
    EXPECT_EQ (e->tailIndex, blockSize);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (e->tailBuffer.getSample (ch, 0), 0.0f);

        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (e->tailBuffer.getSample (ch, i + 1), buffer.getSample (ch, i));
    }
}

TEST (VarispeedEngine, TailHoldsTheNewestOutputOfALongBlock)
{
    auto e = makeEngine();
    switchOn (*e);
    juce::AudioBuffer<float> buffer (2, 4096);
    fill (buffer, 0);
    e->process (buffer);

    // A block twice the 2048-sample capacity fills the tail and wraps it, and the newest slot
    // still holds the block's last sample.
    EXPECT_EQ (e->tailCount, 2048);
    EXPECT_EQ (e->tailBuffer.getSample (0, e->tailIndex), buffer.getSample (0, 4095));
    EXPECT_EQ (e->tailBuffer.getSample (1, e->tailIndex), buffer.getSample (1, 4095));
}

TEST (VarispeedEngine, BlockLongerThanPreparedIsProcessedWhole)
{
    auto e = makeEngine (44100.0f, 2, 1, true);
    e->setCurve (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f); // 4410-sample ramp at normal speed
    ASSERT_EQ (e->lengthSamples, 4410);
    switchOn (*e);

    juce::AudioBuffer<float> buffer (2, 8192);
    fillConstant (buffer, 1.0f);
    e->process (buffer);

    // One gain ramp over the whole block, from 1 down to the ramp's end.
    EXPECT_EQ (e->positionSamples, 4410);
    // The gain is interpolated once across the whole 8192-sample block, so it falls by k/8192 and
    // runs past the ramp's 4410-sample end rather than reaching 0 there, e.g. about 0.73 at k =
    // 2205.
    for (int k : { 100, 2205, 4096, 8000 })
        EXPECT_NEAR (buffer.getSample (0, k), 1.0f - (float) k / 8192.0f, 1.0e-3f) << k;

    fillConstant (buffer, 1.0f);
    e->process (buffer);
    // The ramp ended in the previous block, so the whole block is silent.
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (buffer.getSample (1, i), 0.0f);
}

// Switching on must leave the ring reading as zeros, exactly as if all of it
// had been cleared, however much of it was written before.
TEST (VarispeedEngine, SwitchOnReadsAsAFullyClearedRing)
{
    // A low rate keeps the ring short (96,001 samples) so it can be wrapped.
    constexpr float rate = 1000.0f;

    // Samples written before switch-off: part of the ring, about half, exactly the 96001-sample
    // ring, and enough to wrap it about three times.
    for (const int before : { 100, 50000, 96001, 300000 })
    {
        for (const int parameterMode : { 1, 2 })
        {
            auto lazy = makeEngine (rate, 2, parameterMode);
            auto full = makeEngine (rate, 2, parameterMode);
            long long clockLazy = 0, clockFull = 0;

            switchOn (*lazy);
            switchOn (*full);
            runQuietly (*lazy, clockLazy, before);
            runQuietly (*full, clockFull, before);

            switchOff (*lazy);
            switchOff (*full);
            runQuietly (*lazy, clockLazy, 4 * blockSize);
            runQuietly (*full, clockFull, 4 * blockSize);

            switchOn (*lazy);
            switchOn (*full);
            // The reference really clears its ring; prepare() keeps the
            // positions that reset() has just set.
            full->prepare (rate, 2, blockSize);
            ASSERT_EQ (full->historyWriteIndex, 0);
            ASSERT_EQ (full->readPosition, 0.0);

            juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
            int mismatches = 0;

            for (long long done = 0; done < 120000; done += blockSize)
            {
                // Both engines get identical input, so any difference can only come from old ring
                // content showing through the lazy engine after switch-on.
                fill (a, clockLazy + 77);
                fill (b, clockFull + 77);
                lazy->process (a);
                full->process (b);
                clockLazy += blockSize;
                clockFull += blockSize;
                mismatches += identical (a, b) ? 0 : 1;
            }

            EXPECT_EQ (mismatches, 0) << "written before: " << before << ", mode " << parameterMode;
        }
    }
}

// The block-wise path must give exactly what writing and reading one sample
// after the other gives: across ring wrap-around, mode switches that put the
// read head onto the write head, curve changes and odd block sizes.
TEST (VarispeedEngine, BlockwiseResamplingMatchesSampleBySample)
{
    constexpr float rate = 1000.0f; // a 96,001-sample ring, wrapped several times below

    for (const int parameterMode : { 1, 2 })
    {
        auto fast = makeEngine (rate, 2, parameterMode);
        auto slow = makeEngine (rate, 2, parameterMode);
        slow->sampleBySampleOnly = true;
        switchOn (*fast);
        switchOn (*slow);

        juce::AudioBuffer<float> a, b;
        long long clock = 0;
        int mismatches = 0;
        juce::Random sizes (7);

        for (int blockIndex = 0; clock < 400000; ++blockIndex)
        {
            // Block sizes run from 1 to 512 and come from a fixed seed, so the run is repeatable;
            // 400000 samples wrap the ring about four times.
            const int n = 1 + sizes.nextInt (blockSize);
            a.setSize (2, n, false, false, true);
            b.setSize (2, n, false, false, true);
            fill (a, clock);
            fill (b, clock);

            // From block 50, every 97th block flips both engines between slow-down and speed-up
            // based on their current engine mode.
            if (blockIndex % 97 == 50)
                for (auto* e : { fast.get(), slow.get() })
                    e->setMode (e->mode == 0 ? 2 : 1);

            // From block 70, every 131st block sets a new end x, cycling through 10..99, which
            // rescales the ramp's length and position.
            if (blockIndex % 131 == 70)
                for (auto* e : { fast.get(), slow.get() })
                    e->setCurve (0, 0, 20, 60, 30, 90, (float) (blockIndex % 90) + 10, 100);

            // From block 100, every 211th block restarts both engines as at switch-on.
            if (blockIndex % 211 == 100)
                for (auto* e : { fast.get(), slow.get() })
                    switchOn (*e);

            fast->process (a);
            slow->process (b);
            mismatches += identical (a, b) ? 0 : 1;
            clock += n;
        }

        EXPECT_EQ (mismatches, 0) << "mode " << parameterMode;
        // The two read heads and write heads must also end at exactly the same ring positions.
        EXPECT_EQ (fast->readPosition, slow->readPosition);
        EXPECT_EQ (fast->historyWriteIndex, slow->historyWriteIndex);
    }
}

TEST (VarispeedEngine, PrepareBringsHeadsInsideASmallerRing)
{
    // Heads set in the 192 kHz ring of 18432001 samples: both beyond the 44.1 kHz ring, both at
    // its last index 4233600, only the write head outside, and a read head near the top; after
    // re-preparing at 44.1 kHz, both heads must lie inside the new ring.
    const struct { int write; double read; } cases[] = {
        { 18000000, 17000000.5 }, { 4233600, 4233600.0 }, { 5000000, 100.0 }, { 0, 18432000.25 },
    };

    for (const auto& c : cases)
    {
        auto e = makeEngine (192000.0f);
        switchOn (*e);
        e->historyWriteIndex = c.write;
        e->readPosition = c.read;

        e->prepare (44100.0f, 2, blockSize);
        EXPECT_GE (e->historyWriteIndex, 0);
        EXPECT_LT (e->historyWriteIndex, e->historyLength);
        EXPECT_GE (e->readPosition, 0.0);
        EXPECT_LT (e->readPosition, (double) e->historyLength);

        long long clock = 0;
        // Processing afterwards must run within the smaller ring.
        runQuietly (*e, clock, 4 * blockSize);
    }
}

TEST (VarispeedEngine, BuffersWithOtherChannelCountsStayInBounds)
{
    for (const int bufferChannels : { 1, 2, 4 })
    {
        // The engine is prepared for two channels; with one, two or four buffer channels, the ramp
        // must still advance by one position per sample.
        auto e = makeEngine (44100.0f, 2);
        switchOn (*e);
        long long clock = 0;
        run (*e, clock, 8 * blockSize, [&] (auto& out, auto& dry, long long)
        {
            // Channels beyond the engine's pass through untouched.
            for (int ch = 2; ch < out.getNumChannels(); ++ch)
                EXPECT_EQ (0, std::memcmp (out.getReadPointer (ch), dry.getReadPointer (ch),
                                           sizeof (float) * (size_t) out.getNumSamples()));
        }, bufferChannels);

        EXPECT_EQ (e->positionSamples, 8 * blockSize);
    }
}

// Deep into a long ring the read head must still move by exactly the block's
// speed: a coarse position would round every step.
TEST (VarispeedEngine, ReadHeadKeepsItsSpeedFarIntoTheRing)
{
    for (const float rate : { 48000.0f, 192000.0f })
    {
        auto e = makeEngine (rate);
        switchOn (*e);
        // Three quarters into the ramp, the ratio lies between 2 and 8; the heads sit 7 and 9
        // seconds into the ring, past a million samples at 192 kHz, with a 0.3 fraction on the
        // read head.
        e->positionSamples = e->lengthSamples * 3 / 4;
        e->historyWriteIndex = 9 * (int) rate + 1000;
        e->readPosition = 7.0 * rate + 0.3;

        const double before = e->readPosition;
        const float ratio = e->getBlockSpeed (blockSize);
        ASSERT_GT (ratio, 2.0f);
        ASSERT_LT (ratio, 8.0f);

        long long clock = 0;
        runQuietly (*e, clock, blockSize);
        // The expected advance is blockSize divided by the ratio, taken through the float
        // reciprocal of the ratio, and it must hold to within 1e-5 of a sample.
        EXPECT_NEAR (e->readPosition - before, blockSize * (double) (1.0f / ratio), 1.0e-5) << rate;
    }
}

TEST (VarispeedEngine, SolveBezierFindsTheCurveParameter)
{
    auto e = makeEngine();
    // On the default curve, t is 0 at x 0 and 1 at x 100, and x outside 0..100 is held to those
    // ends.
    EXPECT_EQ (e->solveBezierT (0.0f), 0.0f);
    EXPECT_EQ (e->solveBezierT (100.0f), 1.0f);
    EXPECT_EQ (e->solveBezierT (-20.0f), 0.0f);
    EXPECT_EQ (e->solveBezierT (250.0f), 1.0f);

    for (float x : { 10.0f, 33.0f, 50.0f, 66.0f, 90.0f })
    {
        const float t = e->solveBezierT (x);
        const float mt = 1.0f - t;
        // Putting t into the x half of the cubic Bezier, with the default x control points 0, 33,
        // 66 and 100, must give back x within 0.05.
        const float bx = mt * mt * mt * 0.0f + 3 * mt * mt * t * 33.0f + 3 * mt * t * t * 66.0f + t * t * t * 100.0f;
        EXPECT_NEAR (bx, x, 0.05f) << x;
    }
}
