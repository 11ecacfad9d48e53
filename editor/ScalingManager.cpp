/*
 * Keeps the UI scale in memory and in the settings file under one key, and turns base lengths into
 * window lengths at any scale.
 */
#include "ScalingManager.h"

#include "processor/FixedText.h"

#include <cmath>

namespace
{
constexpr FixedText scaleKey { "uiScale" };
} // namespace

ScalingManager::ScalingManager() = default;

ScalingManager::~ScalingManager() = default;

juce::String ScalingManager::settingsKey()
{
    return scaleKey;
}

void ScalingManager::setScale (float newScale)
{
    (void) settingsManager.setValue (settingsKey(), juce::String (newScale));
    scale = newScale;
}

juce::String ScalingManager::readStoredScale()
{
    return settingsManager.getValue (settingsKey());
}

int ScalingManager::scaledLength (int baseLength, float forScale) noexcept
{
    // Truncates toward zero: 742 at 1.5 gives 1113, and 446 at 1.5 gives 669.
    return (int) ((float) baseLength * forScale);
}

bool ScalingManager::isUsableScale (float candidate) noexcept
{
    return std::isfinite (candidate) && candidate >= minimumScale && candidate <= maximumScale;
}
