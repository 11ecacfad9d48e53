#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// How a handle of the curve editor may move under the mouse.
enum class DragKind
{
    Free,           // both axes
    HorizontalOnly, // x only; y stays where it is
    Fixed           // never moved by the mouse
};

// One handle of the curve editor: a small white disc whose centre is a point
// of the curve, in its parent's pixels. Dragging moves it (within the
// parent), keeps the four handles in order and commits the curve at every
// step; a release commits it once more.
class DraggablePoint : public juce::Component
{
public:
    DraggablePoint (juce::Point<float> centre,
                    int radius,
                    DragKind kind,
                    int index,
                    std::function<void (juce::Point<float>)> onDragStart,
                    std::function<void()> onDragEnd,
                    std::function<void (juce::Point<float>)> onDrag);

    ~DraggablePoint() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics&) override;

    // Moves the handle so that its centre lies at the point (the component's
    // position is the point truncated toward zero).
    void setCentre (juce::Point<float> newCentre);

    const DragKind kind;
    const int index;
    bool isDragging = false;
    juce::Point<float> centre;
    const int radius;

private:
    juce::Point<float> centreOfBounds() const;

    juce::ComponentDragger dragger;
    std::function<void (juce::Point<float>)> onDragStart;
    std::function<void()> onDragEnd;
    std::function<void (juce::Point<float>)> onDrag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggablePoint)
};
