#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

namespace Model
{
// One cubic Bezier segment of the speed curve. Every field is a percentage
// from 0 to 100: X is a share of the ramp's duration, Y a share of the
// maximum pitch drop. A value-initialised curve is all zeros.
struct Curve
{
    float startPointX;
    float startPointY;
    float control1X;
    float control1Y;
    float control2X;
    float control2Y;
    float endPointX;
    float endPointY;
};

inline bool operator== (const Curve& a, const Curve& b) noexcept
{
    return a.startPointX == b.startPointX && a.startPointY == b.startPointY
        && a.control1X == b.control1X && a.control1Y == b.control1Y
        && a.control2X == b.control2X && a.control2Y == b.control2Y
        && a.endPointX == b.endPointX && a.endPointY == b.endPointY;
}

inline bool operator!= (const Curve& a, const Curve& b) noexcept { return ! (a == b); }

// The curve a new instance starts with.
inline Curve defaultCurve() noexcept
{
    return { 0.0f, 0.0f, 33.0f, 20.0f, 66.0f, 80.0f, 100.0f, 100.0f };
}

struct Fadeout
{
    Fadeout() = default;

    Fadeout (const Fadeout& other) noexcept
    {
        shouldFadeOut.store (other.shouldFadeOut.load());
    }

    Fadeout& operator= (const Fadeout& other) noexcept
    {
        shouldFadeOut.store (other.shouldFadeOut.load());
        return *this;
    }

    std::atomic<bool> shouldFadeOut { true };
};

struct Preset
{
    Preset() = default;

    // The modified flag is stored first, the name copied second.
    Preset (const Preset& other)
    {
        isPresetDirty.store (other.isPresetDirty.load());
        presetName = other.presetName;
    }

    Preset& operator= (const Preset& other)
    {
        isPresetDirty.store (other.isPresetDirty.load());
        presetName = other.presetName;
        return *this;
    }

    std::atomic<bool> isPresetDirty { false };
    juce::String presetName { "Unnamed Preset" };
};
} // namespace Model
