/*
 * Paints the backmost layer of the main screen from two embedded SVG pictures, and redraws only
 * when the processor's stateCounter moves. The constructor loads both drawables once, turns on
 * image buffering and starts a 16 ms timer. On each tick, timerCallback compares the counter with
 * lastStateCounter. Only a difference calls repaint(), so paint runs again only then, and the
 * cached image is reused in between.
 */
#include "BackgroundSection.h"

#include "BinaryData.h"
#include "editor/PluginProcessorEditor.h"

BackgroundSection::BackgroundSection (PluginProcessorEditor& e)
    : editor (e)
{
    setOpaque (false);

    // createFromImageData gives null when the data cannot be read, which is why paint checks each
    // pointer before drawing.
    backgroundDrawable = juce::Drawable::createFromImageData (BinaryData::plugin_background_svg,
                                                              BinaryData::plugin_background_svgSize);
    largeStalloutDrawable = juce::Drawable::createFromImageData (BinaryData::large_stallout_svg,
                                                                 BinaryData::large_stallout_svgSize);
    repaint();
    // With buffering on, the drawn pixels are kept as an image, so the timer's repaint() is what
    // brings a redraw.
    setBufferedToImage (true);
    startTimer (16);
}

BackgroundSection::~BackgroundSection()
{
    // The timer goes first, so no tick can arrive while the drawables are being released.
    stopTimer();
    largeStalloutDrawable.reset();
    backgroundDrawable.reset();
}

void BackgroundSection::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setColour (juce::Colour (0xFF000000));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h));

    // The picture hangs from the bottom edge; black shows above it.
    if (backgroundDrawable != nullptr)
    {
        const float pictureHeight = backgroundDrawable->getDrawableBounds().getHeight();
        // For example, h 417 and a picture 300 high put the picture's top at y 117.
        backgroundDrawable->draw (g, 1.0f, juce::AffineTransform::translation (0.0f, (float) h - pictureHeight));
    }

    if (largeStalloutDrawable != nullptr)
    {
        // Centred, rounding the halves toward zero: 742 - 137 puts it at x 302.
        const auto pictureBounds = largeStalloutDrawable->getDrawableBounds();
        const int x = (w - (int) pictureBounds.getWidth()) / 2;
        const int y = (h - (int) pictureBounds.getHeight()) / 2;
        largeStalloutDrawable->draw (g, 1.0f, juce::AffineTransform::translation ((float) x, (float) y));
    }
}

void BackgroundSection::timerCallback()
{
    // Starting from 0, the first count that differs from 0 triggers a repaint.
    const int counter = editor.processorRef.stateCounter.load();

    if (counter != lastStateCounter)
    {
        lastStateCounter = counter;
        repaint();
    }
}
