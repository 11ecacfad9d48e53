#include "RealtimeScreen.h"

#include "BackgroundSection.h"
#include "editor/PluginProcessorEditor.h"
#include "CurveComponent.h"
#include "TopSection.h"
#include "editor/dialogs/DialogsSection.h"

RealtimeScreen::RealtimeScreen (PluginProcessorEditor& e)
    : editor (e)
{
    setInterceptsMouseClicks (true, true);

    // Only makes sure the settings file exists.
    settingsManager = std::make_unique<SettingsManager>();

    backgroundSection = std::make_unique<BackgroundSection> (editor);
    addAndMakeVisible (*backgroundSection);

    topSection = std::make_unique<TopSection> (editor);
    addAndMakeVisible (*topSection);

    // The curve editor lies in front of the top bar.
    curveComponent = std::make_unique<CurveComponent> (editor);
    curveComponent->setBounds (0, topBarHeight, getWidth(), getHeight() - topBarHeight);
    addAndMakeVisible (*curveComponent);
    curveComponent->toFront (true);

    // Added last, so that it stays frontmost.
    dialogsSection = std::make_unique<DialogsSection> (editor);
    addAndMakeVisible (*dialogsSection);

    setWantsKeyboardFocus (true);
    addKeyListener (this);

    resized();
    repaint();
    startTimer (16);
}

RealtimeScreen::~RealtimeScreen()
{
    stopTimer();
    removeKeyListener (this);
    backgroundSection.reset();
    topSection.reset();
    dialogsSection.reset();
    curveComponent.reset();
    settingsManager.reset();
}

void RealtimeScreen::visibilityChanged() {}

void RealtimeScreen::paint (juce::Graphics&) {}

void RealtimeScreen::resized()
{
    curveComponent->setBounds (0, topBarHeight, getWidth(), getHeight() - topBarHeight);
    backgroundSection->setBounds (0, 0, getWidth(), getHeight());
    topSection->setBounds (0, 0, getWidth(), topBarHeight);
}

void RealtimeScreen::refreshScreen()
{
    repaint();
}

void RealtimeScreen::timerCallback()
{
    const int counter = editor.processorRef.stateCounter.load();

    if (counter != lastStateCounter)
    {
        lastStateCounter = counter;
        refreshScreen();
    }
}

bool RealtimeScreen::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void RealtimeScreen::filesDropped (const juce::StringArray&, int, int)
{
    repaint();
}

void RealtimeScreen::countStateChange()
{
    editor.processorRef.stateCounter += 1;
}

bool RealtimeScreen::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto modifiers = key.getModifiers();

    // The space bar belongs to the host's transport.
    if (key.getKeyCode() == juce::KeyPress::spaceKey
        && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown() && ! modifiers.isAltDown())
        return false;

    const juce::KeyPress undoKey ('z', juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress redoKey ('y', juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress shiftRedoKey ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);

    // Undo and redo count as a state change even when there was nothing to
    // undo or redo, so that every section refreshes. The host hears only of
    // a step that changed the state, as it does of every edit.
    if (key == undoKey || key == redoKey || key == shiftRedoKey)
    {
        const bool changed = key == undoKey ? editor.undoManager.undo() : editor.undoManager.redo();
        countStateChange();

        if (changed)
            editor.notifyHostOfStateChange();

        return true;
    }

    return false;
}
