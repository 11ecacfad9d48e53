#pragma once

// Small helpers for the window tests of the widgets and dialogs: run the
// message loop, snapshot components, save PNGs, inspect pixels and drive a
// desktop window's mouse.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#ifndef STALLOUT_ARTEFACT_DIR
#define STALLOUT_ARTEFACT_DIR "artefacts"
#endif

namespace widget_test
{
// Runs the message loop for the given time, delivering posted messages,
// async updates and timers.
inline void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the condition holds or the cap is reached;
// returns the condition's last value.
inline bool pumpUntil (const std::function<bool()>& condition, int capMilliseconds = 2000)
{
    for (int waited = 0; ! condition() && waited < capMilliseconds; waited += 10)
        pumpMessages (10);

    return condition();
}

inline juce::File artefactDirectory()
{
    juce::File dir (juce::String (STALLOUT_ARTEFACT_DIR));
    dir.createDirectory();
    return dir;
}

// Writes the image as <artefact dir>/<name>.png and returns the file.
inline juce::File savePng (const juce::Image& image, const juce::String& name)
{
    auto file = artefactDirectory().getChildFile (name + ".png");
    file.deleteFile();

    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);

    return file;
}

// The component painted (with its children) into a fresh ARGB image.
inline juce::Image snapshot (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

// Paints into a transparent ARGB image of the given size.
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

inline bool coloursClose (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
           && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

inline int countPixels (const juce::Image& image, juce::Rectangle<int> area,
                        const std::function<bool (juce::Colour)>& predicate)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;

    return count;
}

// The smallest rectangle holding every pixel of the area that the predicate
// accepts; empty when there is none.
inline juce::Rectangle<int> boundsOfPixels (const juce::Image& image, juce::Rectangle<int> area,
                                            const std::function<bool (juce::Colour)>& predicate)
{
    area = area.getIntersection (image.getBounds());
    int left = area.getRight(), top = area.getBottom(), right = area.getX(), bottom = area.getY();

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                top = juce::jmin (top, y);
                right = juce::jmax (right, x + 1);
                bottom = juce::jmax (bottom, y + 1);
            }

    return right > left ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
}

inline std::function<bool (juce::Colour)> isNear (juce::Colour colour, int tolerance = 3)
{
    return [colour, tolerance] (juce::Colour c) { return coloursClose (c, colour, tolerance); };
}

// Clearly visible ink of some colour: a pixel that is mostly opaque and,
// when dark is true, dark (else light).
inline std::function<bool (juce::Colour)> isInk (bool dark)
{
    return [dark] (juce::Colour c)
    {
        return c.getAlpha() > 128 && (dark ? c.getBrightness() < 0.5f : c.getBrightness() > 0.5f);
    };
}

// A mouse event for calling a component's mouse callbacks directly.
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, now, position, now, 1, false);
}

// Sends mouse events through the peer of a window on the desktop, so
// hit-testing, enter/exit and the mouse sources' state all take part, and
// keeps the X server's pointer at the same place.
class PeerMouse
{
public:
    explicit PeerMouse (juce::Component& windowToDrive) : window (windowToDrive) {}

    void moveTo (juce::Component& target, juce::Point<int> localPoint)
    {
        send (pointInPeer (target, localPoint), {});
    }

    void moveToCentreOf (juce::Component& target) { moveTo (target, target.getLocalBounds().getCentre()); }

    // Press and release at the target point; separate clicks are spaced so
    // that they never count as a double click.
    void click (juce::Component& target, juce::Point<int> localPoint)
    {
        const auto p = pointInPeer (target, localPoint);
        time += 1000;
        send (p, {});
        send (p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send (p, {});
    }

    void clickCentreOf (juce::Component& target) { click (target, target.getLocalBounds().getCentre()); }

    // A drag in steps: press, move with the button held (each call is one
    // drag step), release. Points are in the coordinates of `frame`, a
    // component that stays put while the dragged one moves.
    void press (juce::Component& frame, juce::Point<int> localPoint)
    {
        const auto p = pointInPeer (frame, localPoint);
        time += 1000;
        send (p, {});
        send (p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }

    void dragTo (juce::Component& frame, juce::Point<int> localPoint)
    {
        send (pointInPeer (frame, localPoint), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }

    void release (juce::Component& frame, juce::Point<int> localPoint) { send (pointInPeer (frame, localPoint), {}); }

    // Moves the pointer off every window.
    void moveAway() { send ({ -500.0f, -500.0f }, {}); }

private:
    juce::Point<float> pointInPeer (juce::Component& target, juce::Point<int> localPoint) const
    {
        auto* peer = window.getPeer();
        jassert (peer != nullptr);
        return peer->getComponent().getLocalPoint (&target, localPoint.toFloat());
    }

    void send (juce::Point<float> positionInPeer, juce::ModifierKeys mods)
    {
        if (auto* peer = window.getPeer())
        {
            // Move the server's pointer as well: JUCE asks it where the
            // mouse is (isMouseOver, getScreenPosition).
            juce::Desktop::setMousePosition (peer->localToGlobal (positionInPeer).roundToInt());
            time += 10;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInPeer, mods,
                                    juce::MouseInputSource::defaultPressure, 0.0f, time);
        }
    }

    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// A plain window on the desktop, for components that need a real peer.
class TestWindow : public juce::Component
{
public:
    explicit TestWindow (int width, int height, juce::Colour background = juce::Colours::darkgrey)
        : colour (background)
    {
        setSize (width, height);
        setTopLeftPosition (100, 100);
        addToDesktop (0);
        setVisible (true);
        toFront (true);
    }

    ~TestWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (colour); }

private:
    juce::Colour colour;
};
} // namespace widget_test
