#pragma once

#include "VarispeedEngine.h"

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <memory>

class PluginProcessor;

// Copies what the engine depends on out of the processor once per block
// (and in prepareToPlay), compares it with what it saw last time and turns
// each change into the matching engine call.
class EngineManager
{
public:
    explicit EngineManager (PluginProcessor& owner);
    ~EngineManager();

    void update();
    juce::String getDebugInfo() const;

    PluginProcessor* processor;
    std::unique_ptr<VarispeedEngine> engine;

    std::atomic<bool> needsInit { true };
    std::atomic<float> cachedSampleRate { 0.0f };
    std::atomic<int> cachedNumChannels { 0 };
    std::atomic<int> cachedBlockCapacity { 0 };
    std::array<std::atomic<float>, 8> cachedCurve {};
    std::atomic<bool> isTriggered { false };
    std::atomic<int> cachedMode { 1 };
    std::atomic<bool> cachedFadeOut { false };
    std::atomic<bool> cachedIsPlaying { false };

    JUCE_DECLARE_NON_COPYABLE (EngineManager)
};
