#pragma once

// What the window tests share: running the message loop, rendering a
// component the way a user sees it, saving the pictures as PNGs under
// STALLOUT_ARTEFACT_DIR, counting repaints of a window on the X display, and
// an editor built for a processor in this process with fresh settings and
// preset files.
#include <gtest/gtest.h>

#include "editor/PluginInterface.h"
#include "editor/PluginProcessorEditor.h"
#include "editor/screen/RealtimeScreen.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetManager.h"
#include "processor/state/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#ifndef STALLOUT_ARTEFACT_DIR
 #error "STALLOUT_ARTEFACT_DIR must name the folder for rendered pictures"
#endif

namespace windowtest
{
// Runs the message loop (timers, posted calls, repaints) for about as long.
inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until `done` holds or `deadlineMs` has passed, and
// returns `done()`. The deadline only keeps a broken test from hanging.
inline bool pumpUntil (const std::function<bool()>& done, int deadlineMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;

    while (! done() && juce::Time::getMillisecondCounter() < end)
        pump (5);

    return done();
}

// The component with its children rendered into an ARGB image of its own
// size, transforms of the children included.
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f)
        .convertedToFormat (juce::Image::ARGB);
}

inline juce::File artefactFolder()
{
    return juce::File (STALLOUT_ARTEFACT_DIR);
}

// Saves the image as <artefacts>/<name>.png and returns the file.
inline juce::File savePng (const juce::Image& image, const juce::String& name)
{
    const auto folder = artefactFolder();
    (void) folder.createDirectory();

    const auto file = folder.getChildFile (name + ".png");
    (void) file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        ADD_FAILURE() << "could not write " << file.getFullPathName();

    return file;
}

// The largest difference in any of R, G and B.
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

inline int brightness (juce::Colour c)
{
    return (int) c.getRed() + (int) c.getGreen() + (int) c.getBlue();
}

inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    if (channelDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not within "
                                         << tolerance << " of " << expected.toDisplayString (true);
}

// Laid over a window, this transparent component is painted whenever any part
// of the window below it is redrawn, so its count tells whether the window
// repainted at all.
class PaintCounter : public juce::Component
{
public:
    PaintCounter() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics&) override { ++paints; }

    int paints = 0;
};

// Puts a component in a window of its own on the X display for the scope.
class ScopedOnDesktop
{
public:
    explicit ScopedOnDesktop (juce::Component& c) : component (c)
    {
        component.addToDesktop (0);
        component.setVisible (true);
    }

    ~ScopedOnDesktop() { component.removeFromDesktop(); }

    juce::ComponentPeer* peer() const { return component.getPeer(); }

private:
    juce::Component& component;
};

inline juce::File settingsFile()
{
    return SettingsManager::fileOptions().getDefaultFile();
}

// Removes the settings file and every preset file, as on a machine where the
// plug-in never ran.
inline void forgetUserFiles()
{
    (void) settingsFile().deleteFile();
    (void) getPresetRootFolder().deleteRecursively();
}

// Stores the scale text exactly as given, as an edited settings file would.
inline void storeScaleText (const juce::String& text)
{
    SettingsManager settings;
    ASSERT_TRUE (settings.setValue (ScalingManager::settingsKey(), text));
}

inline juce::String storedScaleText()
{
    return SettingsManager().getValue (ScalingManager::settingsKey());
}

// A test that starts and ends without settings or preset files.
class FreshUserFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { forgetUserFiles(); }
    void TearDown() override { forgetUserFiles(); }
};

// A processor and its window, built the way a host builds them.
struct EditorHarness
{
    EditorHarness() { open(); }

    ~EditorHarness() { close(); }

    void open()
    {
        editor.reset (dynamic_cast<PluginProcessorEditor*> (processor.createEditorIfNeeded()));
    }

    void close()
    {
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    PluginInterface& interface() const { return *editor->pluginInterface; }
    RealtimeScreen& screen() const { return *editor->pluginInterface->realtimeScreen; }

    bool showsMainScreen() const { return screen().isVisible(); }

    // Ends the start-up period at once and waits for the main screen.
    bool skipStartUp()
    {
        processor.isStartingUp = false;
        return pumpUntil ([this] { return showsMainScreen(); });
    }

    // Sets the processor's sample rate as a host's prepare call would.
    void prepare (double rate)
    {
        processor.setRateAndBufferSizeDetails (rate, 512);
        processor.prepareToPlay (rate, 512);
    }

    PluginProcessor processor;
    std::unique_ptr<PluginProcessorEditor> editor;
};
} // namespace windowtest
