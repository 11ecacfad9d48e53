// Host state save and restore through the built VST3 bundle, with blobs
// made by an in-process PluginProcessor (HostedStateBlobs.h).
//
// Inside the hosted bundle the plug-in runs its own message thread, so a
// restore from the host is applied there shortly after the call returns:
// the tests wait for it, for a bounded time.
#include "HostedPlugin.h"
#include "HostedStateBlobs.h"
#include "support/MessageLoop.h"
#include "support/StateChangeCounter.h"

#include "processor/PluginProcessor.h"
#include "processor/state/CurveOrder.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>

namespace
{
using namespace hosted;

constexpr int restoreTimeoutMs = 2000;

// A curve whose coordinates have no short decimal form, so that any rounding
// on the way through the state shows.
const Model::Curve distinctiveCurve { 0.0f,
                                      1.0e-7f,
                                      std::nextafter (33.0f, 100.0f),
                                      20.1f,
                                      200.0f / 3.0f,
                                      79.99999f,
                                      std::nextafter (100.0f, 0.0f),
                                      100.0f };

const char* const curveAttributes[] = { "startPointX", "startPointY", "control1X", "control1Y",
                                        "control2X", "control2Y", "endPointX", "endPointY" };

// Runs this (the host's) message loop until `done` holds or the time is up.
template <typename Condition>
bool waitUntil (Condition&& done, int timeoutMs = restoreTimeoutMs)
{
    return runMessagesUntil (std::forward<Condition> (done), timeoutMs);
}

bool bitsEqual (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

//==============================================================================
class HostedState : public HostedStallout
{
protected:
    // Prepares an instance for stereo blocks of `blockSize` on a rolling
    // transport.
    void prepare (juce::AudioPluginInstance& instance)
    {
        instance.setPlayHead (&playHead);
        instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance.prepareToPlay (sampleRate, blockSize);
    }

    struct Output
    {
        bool finite = true;
        bool dry = true;
    };

    // Feeds `numBlocks` blocks of a sine and reports whether the output was
    // finite and whether it was the input, bit for bit.
    Output process (juce::AudioPluginInstance& instance, int numBlocks)
    {
        Output result;
        juce::AudioBuffer<float> block (2, blockSize), input (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    input.setSample (ch, i, 0.5f * (float) std::sin (0.03 * (double) (clock + i) * (ch + 1)));

            block.makeCopyOf (input, true);
            instance.processBlock (block, midi);
            midi.clear();
            clock += blockSize;
            playHead.advance (blockSize);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float out = block.getSample (ch, i);
                    result.finite = result.finite && std::isfinite (out);
                    result.dry = result.dry && bitsEqual (out, input.getSample (ch, i));
                }
        }

        return result;
    }

    // Hands `hostBlob` to the instance and waits until it saves `expected`.
    ::testing::AssertionResult restoreAndWait (juce::AudioPluginInstance& instance,
                                               const juce::MemoryBlock& hostBlob,
                                               const juce::String& expected)
    {
        restore (instance, hostBlob);

        if (waitUntil ([&] { return savedText (instance) == expected; }))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "the restored state never showed up; the instance saves\n"
                                             << savedText (instance) << "\ninstead of\n" << expected;
    }

    RollingPlayHead playHead;
    juce::int64 clock = 0;
};

TEST_F (HostedState, RoundTripsThroughTwoInstancesWithoutTheTrigger)
{
    const juce::String name ("Hosted <&> Name");
    const auto source = pluginBlob (distinctiveCurve, false, name, true, 2);
    const auto expected = stateText (source);
    ASSERT_TRUE (expected.startsWith ("<?xml")) << expected;

    // Instance A is mid-ramp when the state arrives and when it is saved.
    auto& a = *plugin;
    prepare (a);
    auto* triggerA = findParameter (a, "Stall Out");
    ASSERT_NE (triggerA, nullptr);
    triggerA->setValueNotifyingHost (1.0f);
    EXPECT_FALSE (process (a, 8).dry) << "the trigger never reached instance A";

    ASSERT_TRUE (restoreAndWait (a, hostBlobFor (source), expected));
    EXPECT_EQ (triggerA->getValue(), 1.0f);
    const auto savedByA = save (a);

    auto b = loadInstance();
    ASSERT_NE (b, nullptr);
    prepare (*b);
    ASSERT_TRUE (restoreAndWait (*b, savedByA, expected));

    // Field by field, from what B saves.
    const auto xml = juce::parseXML (savedText (*b));
    ASSERT_NE (xml, nullptr);
    const auto* parameters = xml->getChildByName ("ParameterState");
    const auto* internal = xml->getChildByName ("InternalState");
    ASSERT_NE (parameters, nullptr);
    ASSERT_NE (internal, nullptr);
    const auto* curve = internal->getChildByName ("CurveTree");
    const auto* fade = internal->getChildByName ("FadeoutTree");
    const auto* preset = internal->getChildByName ("PresetTree");
    ASSERT_NE (curve, nullptr);
    ASSERT_NE (fade, nullptr);
    ASSERT_NE (preset, nullptr);

    const float sent[] = { distinctiveCurve.startPointX, distinctiveCurve.startPointY,
                           distinctiveCurve.control1X, distinctiveCurve.control1Y,
                           distinctiveCurve.control2X, distinctiveCurve.control2Y,
                           distinctiveCurve.endPointX, distinctiveCurve.endPointY };

    for (size_t i = 0; i < std::size (sent); ++i)
    {
        const auto text = curve->getStringAttribute (curveAttributes[i]);
        EXPECT_TRUE (bitsEqual ((float) text.getDoubleValue(), sent[i]))
            << curveAttributes[i] << " is " << text << ", sent " << juce::String (sent[i], 9);
    }

    EXPECT_FALSE (fade->getBoolAttribute ("shouldFadeOut", true));
    EXPECT_TRUE (preset->getBoolAttribute ("isPresetDirty", false));
    EXPECT_EQ (preset->getStringAttribute ("presetName"), name);
    EXPECT_EQ (parameters->getStringAttribute ("stalloutMode"), "2");

    // The host hears of the mode; the trigger stays off and B passes its
    // input through.
    auto* modeB = findParameter (*b, "Stall Out Mode");
    auto* triggerB = findParameter (*b, "Stall Out");
    ASSERT_NE (modeB, nullptr);
    ASSERT_NE (triggerB, nullptr);
    EXPECT_TRUE (waitUntil ([&] { return modeB->getValue() == 1.0f; })) << modeB->getValue();
    EXPECT_EQ (modeB->getCurrentValueAsText(), "2");
    EXPECT_EQ (triggerB->getValue(), 0.0f);

    const auto out = process (*b, 8);
    EXPECT_TRUE (out.finite);
    EXPECT_TRUE (out.dry) << "instance B is ramping after the restore";
    EXPECT_EQ (triggerB->getValue(), 0.0f);

    b->releaseResources();
}

TEST_F (HostedState, UnusableBlobsChangeNothing)
{
    auto& p = *plugin;
    prepare (p);
    StateChangeCounter changes (p);

    const auto baselineBlob = pluginBlob (distinctiveCurve, false, "Baseline", true, 2);
    const auto baseline = stateText (baselineBlob);
    ASSERT_TRUE (restoreAndWait (p, hostBlobFor (baselineBlob), baseline));
    ASSERT_TRUE (waitUntil ([&] { return changes.count.load() == 1; })) << changes.count.load();

    auto* mode = findParameter (p, "Stall Out Mode");
    ASSERT_NE (mode, nullptr);
    ASSERT_TRUE (waitUntil ([&] { return mode->getValue() == 1.0f; }));

    // A usable state that differs from the baseline in every field; the bad
    // blobs are made from it.
    const auto other = pluginBlob (Model::defaultCurve(), true, "Other", false, 1);
    const auto otherText = stateText (other);
    const auto otherXml = juce::parseXML (otherText);
    ASSERT_NE (otherXml, nullptr);

    const auto cut = [&] (size_t size) { return juce::MemoryBlock (other.getData(), size); };

    // Up to and including the end of the internal state: a complete prefix,
    // only the outer closing tag is missing.
    const auto internalEnd = otherText.indexOf ("</InternalState>") + (int) std::strlen ("</InternalState>");
    ASSERT_GT (internalEnd, 0);

    juce::MemoryBlock flippedMagic (other);
    static_cast<char*> (flippedMagic.getData())[1] ^= 0x40;

    juce::MemoryBlock garbage (300);
    juce::Random random (0x5eed);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    // The magic number and a length, then bytes that are not text.
    juce::MemoryOutputStream garbageAfterMagic;
    garbageAfterMagic.writeInt ((int) xmlBlobMagic);
    garbageAfterMagic.writeInt (200);
    garbageAfterMagic.write (garbage.getData(), 200);

    struct Case
    {
        const char* what;
        juce::MemoryBlock hostBlob;
    };

    const Case cases[] = {
        { "empty host blob", {} },
        { "empty component state", hostBlobFor ({}) },
        { "garbage", hostBlobFor (garbage) },
        { "garbage after the magic number", hostBlobFor (garbageAfterMagic.getMemoryBlock()) },
        { "truncated to half", hostBlobFor (cut (other.getSize() / 2)) },
        { "truncated before the last '>'", hostBlobFor (cut (other.getSize() - 2)) },
        { "truncated after the internal state", hostBlobFor (cut (8 + (size_t) internalEnd)) },
        { "flipped byte in the magic number", hostBlobFor (flippedMagic) },
        { "empty element of another type", hostBlobFor (wrapXml (juce::XmlElement ("Other"))) },
    };
    // (A root of another name holding both parts is a state like any other.)

    // A state without a mode or trees: taking it changes nothing, but the
    // plug-in still tells the host. Sent after each bad blob, it shows when
    // the plug-in's message thread has dealt with the blob before it.
    juce::XmlElement marker ("PLUGINSTATE");
    marker.setAttribute ("version", 1);
    marker.createNewChildElement ("ParameterState")->setAttribute ("version", 1);
    marker.createNewChildElement ("InternalState")->setAttribute ("version", 1);
    const auto markerBlob = hostBlobFor (wrapXml (marker));

    int applied = changes.count.load();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        restore (p, c.hostBlob);
        restore (p, markerBlob);
        ++applied;
        ASSERT_TRUE (waitUntil ([&] { return changes.count.load() >= applied; }))
            << "the plug-in never took the state sent after the bad blob";
        EXPECT_EQ (changes.count.load(), applied) << "the bad blob was taken as a state";
        applied = changes.count.load();

        EXPECT_EQ (savedText (p), baseline);
        EXPECT_EQ (mode->getValue(), 1.0f);

        const auto out = process (p, 4);
        EXPECT_TRUE (out.finite);
        EXPECT_TRUE (out.dry);
    }
}

TEST_F (HostedState, SaveFromAHostWorkerThreadGivesTheFullState)
{
    const auto blob = pluginBlob (distinctiveCurve, false, "Worker", true, 2);
    const auto expected = stateText (blob);
    ASSERT_TRUE (restoreAndWait (*plugin, hostBlobFor (blob), expected));

    const auto onMainThread = save (*plugin);
    ASSERT_EQ (stateText (componentState (onMainThread)), expected);

    // JUCE's host locks its own message thread (this one) to save, so this
    // thread keeps its loop running until the worker is done.
    auto onWorker = std::async (std::launch::async, [this] { return save (*plugin); });
    ASSERT_TRUE (waitUntil ([&] { return onWorker.wait_for (std::chrono::seconds (0)) == std::future_status::ready; },
                            5000));

    const auto saved = onWorker.get();
    EXPECT_EQ (stateText (componentState (saved)), expected);
    EXPECT_EQ (saved, onMainThread);
}
} // namespace

// The hosted plug-in runs a message thread of its own, so the host's calls
// (this thread) reach it on another thread. A host that restores and then
// at once reads the parameters or saves (duplicating a track, "save as"
// right after loading) must see the restored state, without waiting.
TEST_F (HostedState, RestoreIsInPlaceWhenTheCallReturns)
{
    auto& instance = *plugin;
    prepare (instance);
    auto* mode = findParameter (instance, "Stall Out Mode");
    ASSERT_NE (mode, nullptr);

    juce::Random random (20261213);
    int mismatches = 0;

    for (int round = 0; round < 300; ++round)
    {
        auto coordinate = [&] { return random.nextFloat() * 100.0f; };
        const Model::Curve curve { 0.0f, coordinate(), coordinate(), coordinate(),
                                   coordinate(), coordinate(), coordinate(), coordinate() };
        const int modeValue = 1 + (round % 2);
        const bool fade = random.nextBool();
        const bool dirty = random.nextBool();
        const auto name = "Take " + juce::String (round);
        const auto source = pluginBlob (curve, fade, name, dirty, modeValue);

        restore (instance, hostBlobFor (source));

        // The restored curve is put in the order the curve editor keeps.
        const auto expected = stateText (pluginBlob (CurveOrder::inOrder (curve), fade, name, dirty, modeValue));
        const bool modeRight = mode->getValue() == (modeValue == 2 ? 1.0f : 0.0f);
        const bool stateRight = savedText (instance) == expected;

        if (! modeRight || ! stateRight)
            ADD_FAILURE() << "round " << round << (modeRight ? "" : ": mode not restored")
                          << (stateRight ? "" : ": saved state is not the restored one");

        mismatches += (modeRight && stateRight) ? 0 : 1;

        if (mismatches > 3)
            break;
    }

    EXPECT_EQ (mismatches, 0);
}
