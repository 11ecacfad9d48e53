#pragma once

#include "processor/state/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The window's UI scale and its persistence in the settings file. The window
// is laid out in a 742 x 446 base space; the scale (1.0 or 1.5 from the
// settings menu) gives the size the host shows.
class ScalingManager : public juce::Component
{
public:
    static constexpr int baseWidth = 742;
    static constexpr int baseHeight = 446;

    ScalingManager();
    ~ScalingManager() override;

    // Stores the scale in the settings file (a failed write is ignored) and
    // makes it the current scale. Neither resizes nor repaints anything.
    void setScale (float newScale);

    // The stored text of the scale, "" when none is stored.
    juce::String readStoredScale();

    // The settings key the scale is stored under.
    static juce::String settingsKey();

    // The window size at the current scale: each product is computed in
    // single precision and truncated.
    int getScaledWidth() const noexcept { return scaledLength (baseWidth, scale); }
    int getScaledHeight() const noexcept { return scaledLength (baseHeight, scale); }

    static int scaledLength (int baseLength, float forScale) noexcept;

    // Whether a scale read back from the settings file can size a window: a
    // finite number in a range that gives a visible window of sane size. The
    // file may have been edited by hand ("0", "abc", "-1", "nan", "1e30").
    static bool isUsableScale (float candidate) noexcept;

    static constexpr float minimumScale = 0.25f;
    static constexpr float maximumScale = 4.0f;

    SettingsManager settingsManager;
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalingManager)
};
