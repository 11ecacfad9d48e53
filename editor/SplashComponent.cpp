#include "SplashComponent.h"

#include "BinaryData.h"

SplashComponent::SplashComponent()
    : drawable (juce::Drawable::createFromImageData (BinaryData::splash_murra_bg_svg, BinaryData::splash_murra_bg_svgSize))
{
}

SplashComponent::~SplashComponent() = default;

void SplashComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFFFFFFF));

    // The pattern is drawn a little up and to the left, so that its shapes
    // run past every edge of the window.
    if (drawable != nullptr)
        drawable->draw (g, 1.0f, juce::AffineTransform::translation (-16.0f, -5.0f));
}
