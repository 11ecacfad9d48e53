#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <ostream>
#include <utility>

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

// A preset name that the message thread writes and any thread may read (a
// host can save its project from a thread of its own). Reads hand out a copy.
class PresetName
{
public:
    PresetName (const juce::String& initial = {}) : text (initial) {}
    PresetName (const PresetName& other) : text (other.get()) {}

    PresetName& operator= (const juce::String& newText)
    {
        juce::String old;
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            old = std::exchange (text, newText);
        }
        return *this;
    }

    PresetName& operator= (const PresetName& other) { return *this = other.get(); }
    PresetName& operator= (const char* newText) { return *this = juce::String (newText); }

    juce::String get() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return text;
    }

    operator juce::String() const { return get(); }

    friend bool operator== (const PresetName& a, const juce::String& b) { return a.get() == b; }
    friend bool operator== (const PresetName& a, const char* b) { return a.get() == juce::String (b); }
    friend bool operator!= (const PresetName& a, const juce::String& b) { return ! (a == b); }
    friend bool operator!= (const PresetName& a, const char* b) { return ! (a == b); }
    friend std::ostream& operator<< (std::ostream& out, const PresetName& n) { return out << n.get().toStdString(); }

private:
    mutable juce::SpinLock lock;
    juce::String text;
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
    PresetName presetName { "Unnamed Preset" };
};
} // namespace Model
