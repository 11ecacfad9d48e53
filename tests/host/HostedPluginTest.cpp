// Loads the built VST3 bundle through JUCE's VST3 hosting and checks what a
// host sees: the scanned description, the parameters, the bus layouts and the
// audio. The hosted audio is compared sample by sample with a PluginProcessor
// running in this process, fed the same blocks, play head and parameter
// changes.
#include "HostedPlugin.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using namespace hosted;

// The default curve spans the whole 10-second ramp.
constexpr int rampSamples = 441000;

// Longest fade back to the dry signal after switch-off.
constexpr int fadeBackSamples = 2048;

// The bundle and the in-process processor are built from the same sources
// with the same flags and get the same input, so their output is identical.
constexpr float matchTolerance = 0.0f;

int blocksFor (int samples) { return (samples + blockSize - 1) / blockSize; }

// A sine of its own pitch on each channel, with a little fixed-seed noise.
class TestSignal
{
public:
    void fill (juce::AudioBuffer<float>& block)
    {
        static constexpr double amplitudes[] = { 0.45, 0.35 };
        static constexpr double frequencies[] = { 220.0, 331.0 };

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const double t = (double) (position + i) / sampleRate;

            for (int ch = 0; ch < block.getNumChannels(); ++ch)
            {
                const auto k = (size_t) std::min (ch, 1);
                const auto tone = amplitudes[k] * std::sin (juce::MathConstants<double>::twoPi * frequencies[k] * t);
                block.setSample (ch, i, (float) tone + 0.02f * (random.nextFloat() * 2.0f - 1.0f));
            }
        }

        position += block.getNumSamples();
    }

private:
    juce::Random random { 0x5eed1 };
    juce::int64 position = 0;
};

// Every sample of a stretch of blocks: the input, what the hosted plug-in
// gave back and what the in-process processor gave back.
struct Recording
{
    Recording (int numChannels, int numSamples)
        : dry (numChannels, numSamples), hosted (numChannels, numSamples), reference (numChannels, numSamples)
    {
    }

    int size() const { return dry.getNumSamples(); }

    juce::AudioBuffer<float> dry, hosted, reference;
};

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    float worst = 0.0f;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return worst;
}

float peak (const juce::AudioBuffer<float>& a, int from, int to)
{
    float worst = 0.0f;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        worst = std::max (worst, a.getMagnitude (ch, from, to - from));

    return worst;
}

// Fails with the first sample that is off by more than `tolerance`.
::testing::AssertionResult buffersMatch (const juce::AudioBuffer<float>& actual,
                                         const juce::AudioBuffer<float>& expected,
                                         int from, int to, float tolerance)
{
    for (int i = from; i < to; ++i)
        for (int ch = 0; ch < actual.getNumChannels(); ++ch)
        {
            const float a = actual.getSample (ch, i), e = expected.getSample (ch, i);

            if (! (std::abs (a - e) <= tolerance))
                return ::testing::AssertionFailure()
                       << "sample " << i << " (block " << i / blockSize << ", offset " << i % blockSize
                       << ") channel " << ch << ": got " << a << ", expected " << e
                       << "; largest difference in [" << from << ", " << to << ") is "
                       << maxDifference (actual, expected, from, to);
        }

    return ::testing::AssertionSuccess();
}

TEST_F (HostedStallout, ScanDescribesAStereoPitchShiftEffect)
{
    EXPECT_EQ (description.name, "Murra Stallout");
    EXPECT_EQ (description.manufacturerName, "Murravine DSP");
    EXPECT_EQ (description.version, "2.0.4");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.category, "Fx|Pitch Shift");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    EXPECT_EQ (plugin->getName(), "Murra Stallout");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    plugin->prepareToPlay (sampleRate, blockSize);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

TEST_F (HostedStallout, ExposesBothParametersAndTheWrapperBypass)
{
    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 3);

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_TRUE (params.contains (bypass));
    EXPECT_EQ (bypass->getValue(), 0.0f);

    struct Expected
    {
        const char* name;
        const char* stringId; // the id the plug-in declares; hosts see its hash
        const char* textAtZero;
        const char* textAtOne;
    };

    const Expected table[] = {
        { "Stall Out", "Stallout_isStallingOut", "Off", "On" },
        { "Stall Out Mode", "Stallout_stalloutMode", "1", "2" },
    };

    // The switch reaches the host as a two-step parameter.
    EXPECT_TRUE (params[0]->isDiscrete());
    EXPECT_EQ (params[0]->getNumSteps(), 2);

    for (int index = 0; index < 2; ++index)
    {
        const auto& expected = table[index];
        SCOPED_TRACE (expected.name);

        auto* p = params[index];
        EXPECT_EQ (p->getName (128), expected.name);
        EXPECT_EQ (p->getValue(), 0.0f);
        EXPECT_EQ (p->getDefaultValue(), 0.0f);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p->getText (0.0f, 128), expected.textAtZero);
        EXPECT_EQ (p->getText (1.0f, 128), expected.textAtOne);

        // Saved automation refers to these numbers, so they must not move.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        const auto hash = (juce::uint32) juce::String (expected.stringId).hashCode() & 0x7fffffffu;
        EXPECT_EQ (hosted->getParameterID(), juce::String (hash));
    }
}

TEST_F (HostedStallout, AcceptsMonoOrStereoOutputOnly)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto surround = juce::AudioChannelSet::create5point1();

    EXPECT_EQ (plugin->getBusCount (true), 1);
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBusesLayout(), layoutOf (stereo, stereo));

    struct Case
    {
        const char* what;
        juce::AudioChannelSet in, out;
        bool accepted;
    };

    const Case cases[] = {
        { "stereo to stereo", stereo, stereo, true },
        { "stereo to mono", stereo, mono, true },
        { "mono to mono", mono, mono, true },
        { "mono to stereo", mono, stereo, true },
        { "stereo to 5.1", stereo, surround, false },
        { "5.1 to 5.1", surround, surround, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted);
    }

    // Checking must leave the layout alone; applying changes it.
    EXPECT_EQ (plugin->getBusesLayout(), layoutOf (stereo, stereo));

    EXPECT_FALSE (plugin->setBusesLayout (layoutOf (stereo, surround)));
    EXPECT_EQ (plugin->getBusesLayout(), layoutOf (stereo, stereo));

    EXPECT_TRUE (plugin->setBusesLayout (layoutOf (stereo, mono)));
    EXPECT_EQ (plugin->getBusesLayout(), layoutOf (stereo, mono));
}

//==============================================================================
// Drives the hosted plug-in and an in-process PluginProcessor side by side.
class HostedStalloutAudio : public HostedStallout
{
protected:
    void SetUp() override
    {
        HostedStallout::SetUp();

        if (HasFatalFailure())
            return;

        hostedTrigger = findParameter (*plugin, "Stall Out");
        hostedMode = findParameter (*plugin, "Stall Out Mode");
        ASSERT_NE (hostedTrigger, nullptr);
        ASSERT_NE (hostedMode, nullptr);

        reference = std::make_unique<PluginProcessor>();
    }

    void TearDown() override
    {
        if (reference != nullptr)
            reference->releaseResources();

        reference.reset();
        HostedStallout::TearDown();
    }

    // What a host does: layout, play head, then rate and block size.
    void prepare (const juce::AudioProcessor::BusesLayout& layout)
    {
        for (juce::AudioProcessor* p : { (juce::AudioProcessor*) plugin.get(), (juce::AudioProcessor*) reference.get() })
        {
            ASSERT_TRUE (p->setBusesLayout (layout));
            p->setPlayHead (&playHead);
            p->setRateAndBufferSizeDetails (sampleRate, blockSize);
            p->prepareToPlay (sampleRate, blockSize);
        }
    }

    void prepare()
    {
        prepare (layoutOf (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    }

    void setStallingOut (bool on)
    {
        hostedTrigger->setValueNotifyingHost (on ? 1.0f : 0.0f);
        reference->triggerParameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    void setSpinup()
    {
        hostedMode->setValueNotifyingHost (1.0f);
        reference->modeParameter->setValueNotifyingHost (1.0f);
        ASSERT_EQ (reference->modeParameter->get(), 2);
    }

    // Feeds `numBlocks` fresh blocks of the test signal to both processors,
    // each block as wide as the widest bus, and records the output channels.
    Recording run (int numBlocks)
    {
        const int numOut = reference->getTotalNumOutputChannels();
        const int width = std::max (reference->getTotalNumInputChannels(), numOut);

        Recording rec (numOut, numBlocks * blockSize);
        juce::AudioBuffer<float> input (width, blockSize), hosted (width, blockSize), ref (width, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            signal.fill (input);
            hosted.makeCopyOf (input, true);
            ref.makeCopyOf (input, true);

            plugin->processBlock (hosted, midi);
            midi.clear();
            reference->processBlock (ref, midi);
            midi.clear();
            playHead.advance (blockSize);

            for (int ch = 0; ch < numOut; ++ch)
            {
                rec.dry.copyFrom (ch, b * blockSize, input, ch, 0, blockSize);
                rec.hosted.copyFrom (ch, b * blockSize, hosted, ch, 0, blockSize);
                rec.reference.copyFrom (ch, b * blockSize, ref, ch, 0, blockSize);
            }
        }

        return rec;
    }

    juce::AudioProcessorParameter* hostedTrigger = nullptr;
    juce::AudioProcessorParameter* hostedMode = nullptr;
    std::unique_ptr<PluginProcessor> reference;
    RollingPlayHead playHead;
    TestSignal signal;
};

TEST_F (HostedStalloutAudio, StalloutWindsDownToSilenceThenFadesBackToDry)
{
    ASSERT_NO_FATAL_FAILURE (prepare());

    const auto idle = run (4);
    EXPECT_TRUE (buffersMatch (idle.hosted, idle.dry, 0, idle.size(), 0.0f));
    EXPECT_TRUE (buffersMatch (idle.reference, idle.dry, 0, idle.size(), 0.0f));

    setStallingOut (true);
    EXPECT_EQ (hostedTrigger->getValue(), 1.0f);

    // The 10-second ramp and a second of what follows it.
    const auto ramp = run (blocksFor (rampSamples + (int) sampleRate));
    EXPECT_TRUE (buffersMatch (ramp.hosted, ramp.reference, 0, ramp.size(), matchTolerance));

    // It starts out audible and clearly changes the sound...
    EXPECT_GT (peak (ramp.hosted, 0, (int) sampleRate), 0.3f);
    EXPECT_GT (maxDifference (ramp.reference, ramp.dry, 0, rampSamples), 0.2f);

    // ...and is silent from the first block past the ramp's end.
    const int silentFrom = blocksFor (rampSamples) * blockSize;
    EXPECT_EQ (peak (ramp.hosted, silentFrom, ramp.size()), 0.0f);
    EXPECT_LT (peak (ramp.hosted, rampSamples - blockSize, silentFrom), 0.01f);

    setStallingOut (false);
    const auto after = run (12);
    EXPECT_TRUE (buffersMatch (after.hosted, after.reference, 0, after.size(), matchTolerance));
    EXPECT_TRUE (buffersMatch (after.hosted, after.dry, fadeBackSamples, after.size(), 0.0f));
}

TEST_F (HostedStalloutAudio, SwitchingOffMidRampReplaysTheTailIntoTheDrySignal)
{
    ASSERT_NO_FATAL_FAILURE (prepare());
    run (2);

    setStallingOut (true);
    const auto ramp = run (blocksFor (2 * (int) sampleRate));
    EXPECT_TRUE (buffersMatch (ramp.hosted, ramp.reference, 0, ramp.size(), matchTolerance));

    setStallingOut (false);
    const auto after = run (8);
    EXPECT_TRUE (buffersMatch (after.hosted, after.reference, 0, after.size(), matchTolerance));

    // The fade back starts from the slowed output, not from the dry input.
    EXPECT_GT (maxDifference (after.hosted, after.dry, 0, fadeBackSamples), 0.05f);
    EXPECT_TRUE (buffersMatch (after.hosted, after.dry, fadeBackSamples, after.size(), 0.0f));

    // And it does not click: from the last ramp sample on, no step of the
    // output is larger than the input's own steps allow.
    for (int ch = 0; ch < after.hosted.getNumChannels(); ++ch)
    {
        float inputStep = 0.0f, outputStep = 0.0f;
        float previous = ramp.hosted.getSample (ch, ramp.size() - 1);

        for (int i = 0; i < after.size(); ++i)
        {
            if (i > 0)
                inputStep = std::max (inputStep, std::abs (after.dry.getSample (ch, i) - after.dry.getSample (ch, i - 1)));

            outputStep = std::max (outputStep, std::abs (after.hosted.getSample (ch, i) - previous));
            previous = after.hosted.getSample (ch, i);
        }

        EXPECT_LE (outputStep, 1.5f * inputStep) << "channel " << ch;
    }
}

TEST_F (HostedStalloutAudio, SpinupComesUpToSpeedOnTheDrySignal)
{
    ASSERT_NO_FATAL_FAILURE (prepare());
    ASSERT_NO_FATAL_FAILURE (setSpinup());
    EXPECT_EQ (hostedMode->getValue(), 1.0f);
    EXPECT_EQ (hostedMode->getCurrentValueAsText(), "2");

    // Choosing the mode alone leaves the sound alone.
    const auto idle = run (3);
    EXPECT_TRUE (buffersMatch (idle.hosted, idle.dry, 0, idle.size(), 0.0f));

    setStallingOut (true);
    const auto ramp = run (blocksFor (rampSamples + (int) sampleRate));
    EXPECT_TRUE (buffersMatch (ramp.hosted, ramp.reference, 0, ramp.size(), matchTolerance));
    EXPECT_GT (maxDifference (ramp.reference, ramp.dry, 0, rampSamples / 2), 0.2f);

    // Up to speed, the output is the input.
    EXPECT_TRUE (buffersMatch (ramp.hosted, ramp.dry, rampSamples, ramp.size(), 0.0f));

    // A finished spin-up has nothing to fade back from.
    setStallingOut (false);
    const auto after = run (4);
    EXPECT_TRUE (buffersMatch (after.hosted, after.reference, 0, after.size(), matchTolerance));
    EXPECT_TRUE (buffersMatch (after.hosted, after.dry, 0, after.size(), 0.0f));
}

// The transport state reaches the plug-in through the VST3 process context.
// A stop freezes the effect, which then passes the input through; starting
// again brings it back.
TEST_F (HostedStalloutAudio, TransportStopAndRestartMatchTheReference)
{
    ASSERT_NO_FATAL_FAILURE (prepare());
    run (2);

    setStallingOut (true);
    const auto rolling = run (blocksFor ((int) sampleRate));
    EXPECT_TRUE (buffersMatch (rolling.hosted, rolling.reference, 0, rolling.size(), matchTolerance));

    playHead.setPlaying (false);
    const auto stopped = run (16);
    EXPECT_TRUE (buffersMatch (stopped.hosted, stopped.reference, 0, stopped.size(), matchTolerance));
    EXPECT_TRUE (buffersMatch (stopped.hosted, stopped.dry, 0, stopped.size(), 0.0f));

    playHead.setPlaying (true);
    const auto restarted = run (blocksFor ((int) sampleRate));
    EXPECT_TRUE (buffersMatch (restarted.hosted, restarted.reference, 0, restarted.size(), matchTolerance));
    EXPECT_GT (maxDifference (restarted.hosted, restarted.dry, 0, restarted.size()), 0.2f);
}

// Mono output, with the block as wide as the widest bus as a host gives it.
// Only the output channel is compared.
class HostedStalloutMonoOutput : public HostedStalloutAudio,
                                 public ::testing::WithParamInterface<int>
{
};

TEST_P (HostedStalloutMonoOutput, MatchesTheReference)
{
    const auto input = juce::AudioChannelSet::canonicalChannelSet (GetParam());
    ASSERT_NO_FATAL_FAILURE (prepare (layoutOf (input, juce::AudioChannelSet::mono())));
    ASSERT_EQ (plugin->getTotalNumInputChannels(), GetParam());
    ASSERT_EQ (plugin->getTotalNumOutputChannels(), 1);

    const auto idle = run (2);
    EXPECT_TRUE (buffersMatch (idle.hosted, idle.dry, 0, idle.size(), 0.0f));

    setStallingOut (true);
    const auto ramp = run (blocksFor (2 * (int) sampleRate));
    EXPECT_TRUE (buffersMatch (ramp.hosted, ramp.reference, 0, ramp.size(), matchTolerance));
    EXPECT_GT (maxDifference (ramp.reference, ramp.dry, 0, ramp.size()), 0.2f);
}

INSTANTIATE_TEST_SUITE_P (InputChannels, HostedStalloutMonoOutput, ::testing::Values (2, 1),
                          [] (const auto& testInfo) { return testInfo.param == 2 ? "StereoIn" : "MonoIn"; });
} // namespace
