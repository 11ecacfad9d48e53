#include "PluginInterface.h"

#include "PluginProcessorEditor.h"
#include "SplashComponent.h"
#include "advert/AdComponent.h"
#include "infobar/Infobar.h"
#include "screen/RealtimeScreen.h"

#include <cmath>

namespace
{
const juce::Rectangle<int> infobarBounds { 0, 417, 742, 28 };
const juce::Rectangle<int> fullWindowBounds { 0, 0, 742, 446 };
const juce::Rectangle<int> screenBounds { 0, 0, 742, 417 };

// Equal, with NaN counting as equal to NaN.
bool sameScale (float a, float b) noexcept
{
    return a == b || (std::isnan (a) && std::isnan (b));
}
} // namespace

PluginInterface::PluginInterface (PluginProcessorEditor& e)
    : editor (e)
{
    // What the overlay's callbacks hold: they do nothing once the interface
    // is gone.
    const juce::Component::SafePointer<PluginInterface> safeThis (this);

    auto& processor = editor.processorRef;

    infobar = std::make_unique<Infobar> (editor);
    infobar->setBounds (infobarBounds);
    addChildComponent (*infobar);

    // An advert still marked as up belongs to a window that was closed while
    // it showed. This window has no advert yet, and only its own overlay can
    // clear the flag again, so it starts cleared; otherwise the splash would
    // stay for good when no advert arrives.
    processor.isAdVisible = false;

    // The advert overlay, over the whole window. It tells the processor when
    // its advert is up; the next tick shows or hides it.
    const auto showAdvert = [safeThis] (bool visible)
    {
        if (auto* self = safeThis.getComponent())
        {
            self->editor.processorRef.isAdVisible = visible;
            self->resized();
        }
    };

    adComponent = std::make_unique<AdComponent>();
    adComponent->onClose = [showAdvert] { showAdvert (false); };
    adComponent->onAdShown = [showAdvert] { showAdvert (true); };
    adComponent->setBounds (fullWindowBounds);
    addChildComponent (*adComponent);
    adComponent->adManager->fetchAdvertisement();

    splashComponent = std::make_unique<SplashComponent>();
    splashComponent->setBounds (fullWindowBounds);
    addChildComponent (*splashComponent);

    realtimeScreen = std::make_unique<RealtimeScreen> (editor);
    realtimeScreen->setBounds (screenBounds);
    addChildComponent (*realtimeScreen);

    isConstructed = true;
    repaint();
    resized();
    startTimer (16);
}

PluginInterface::~PluginInterface()
{
    stopTimer();
    splashComponent.reset();
    infobar.reset();
    adComponent.reset();
    realtimeScreen.reset();
}

void PluginInterface::resized()
{
    if (! isConstructed)
        return;

    setTransform (juce::AffineTransform::scale (cachedScale));

    const bool splashVisible = cachedStartingUp || cachedAdVisible;

    realtimeScreen->setVisible (! splashVisible);

    splashComponent->setVisible (splashVisible);
    splashComponent->toFront (false);

    // The overlay lies directly above the splash while the advert is up.
    adComponent->setVisible (cachedAdVisible);

    if (cachedAdVisible)
        splashComponent->toBehind (adComponent.get());

    infobar->setVisible (! splashVisible);
}

void PluginInterface::relayout()
{
    if (! isConstructed)
        return;

    repaint();
    resized();
}

void PluginInterface::timerCallback()
{
    bool changed = false;

    if (const float scale = editor.scalingManager.scale; ! sameScale (scale, cachedScale))
    {
        cachedScale = scale;
        changed = true;
    }

    if (const bool startingUp = editor.processorRef.isStartingUp.load(); startingUp != cachedStartingUp)
    {
        cachedStartingUp = startingUp;
        changed = true;
    }

    if (const bool adVisible = editor.processorRef.isAdVisible.load(); adVisible != cachedAdVisible)
    {
        cachedAdVisible = adVisible;
        changed = true;
    }

    if (changed)
        relayout();
}
