#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The picture shown while the plug-in starts up and behind the advert: a
// faint pattern on white.
class SplashComponent : public juce::Component
{
public:
    SplashComponent();
    ~SplashComponent() override;

    void paint (juce::Graphics& g) override;

    std::unique_ptr<juce::Drawable> drawable;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplashComponent)
};
