#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PluginProcessorEditor;
class RealtimeScreen;
class SplashComponent;
class AdComponent;
class Infobar;

// The editor's single child. It builds the window's content in the 742 x 446
// base space, scales it to the window with a transform on itself, and decides
// what is visible: the splash while the processor starts up or while the
// advert is up (the advert overlay above it), otherwise the main screen and
// the information bar. It learns of changes only by polling the editor's
// scale and the processor's start-up and advert flags every 16 ms.
class PluginInterface : public juce::Component,
                        public juce::Timer
{
public:
    explicit PluginInterface (PluginProcessorEditor& editor);
    ~PluginInterface() override;

    void resized() override;
    void timerCallback() override;

    // repaint() and resized(), once the constructor has finished.
    void relayout();

    PluginProcessorEditor& editor;
    std::unique_ptr<RealtimeScreen> realtimeScreen;
    std::unique_ptr<AdComponent> adComponent;
    std::unique_ptr<Infobar> infobar;
    std::unique_ptr<SplashComponent> splashComponent;

    float cachedScale = 1.0f;
    bool cachedStartingUp = true;
    bool cachedAdVisible = false;
    bool isConstructed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInterface)
};
