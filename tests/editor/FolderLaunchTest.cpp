// Opening the preset folder hands its path to the file browser as one
// argument, never through a shell: a folder whose name is full of shell
// syntax reaches a stand-in browser unchanged and runs nothing.
#include <gtest/gtest.h>

#include "platform/Platform.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

#if JUCE_LINUX

namespace
{
// Puts a stand-in "xdg-open" first on PATH for the scope; it writes each
// argument it gets on a line of its own into a file.
class StandInBrowser
{
public:
    StandInBrowser()
    {
        (void) folder.createDirectory();
        const auto script = folder.getChildFile ("xdg-open");
        (void) script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                       + record.getFullPathName() + ".tmp\"\nmv \"" + record.getFullPathName()
                                       + ".tmp\" \"" + record.getFullPathName() + "\"\n",
                                       false, false, "\n");
        (void) script.setExecutePermission (true);

        const char* path = std::getenv ("PATH");
        oldPath = path != nullptr ? path : "";
        ::setenv ("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~StandInBrowser()
    {
        ::setenv ("PATH", oldPath.toRawUTF8(), 1);
        (void) folder.deleteRecursively();
    }

    // The arguments the stand-in was started with, once it has run.
    juce::StringArray waitForArguments() const
    {
        for (int waited = 0; ! record.existsAsFile() && waited < 10000; waited += 10)
            juce::Thread::sleep (10);

        juce::StringArray lines;
        record.readLines (lines);
        lines.removeEmptyStrings();
        return lines;
    }

    const juce::File folder { juce::File::createTempFile ("stand-in-browser") };
    const juce::File record { folder.getChildFile ("arguments.txt") };

private:
    juce::String oldPath;
};
} // namespace

TEST (FolderLaunch, PathWithShellSyntaxReachesTheBrowserAsOneArgument)
{
    StandInBrowser browser;

    const auto base = juce::File::createTempFile ("presets");
    const auto trap = base.getChildFile ("Presets $(touch ran-a) `touch ran-b`; touch ran-c \" & ' | x");
    ASSERT_TRUE (trap.createDirectory());

    ASSERT_TRUE (platform::showFolderInFileBrowser (trap));
    const auto arguments = browser.waitForArguments();

    ASSERT_EQ (arguments.size(), 1);
    EXPECT_EQ (arguments[0], trap.getFullPathName());

    juce::Thread::sleep (200);
    for (const auto* name : { "ran-a", "ran-b", "ran-c" })
    {
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile (name).exists()) << name;
        EXPECT_FALSE (trap.getChildFile (name).exists()) << name;
        EXPECT_FALSE (base.getChildFile (name).exists()) << name;
    }

    (void) base.deleteRecursively();
}

TEST (FolderLaunch, WithoutABrowserNothingStarts)
{
    const char* path = std::getenv ("PATH");
    const juce::String oldPath (path != nullptr ? path : "");
    const auto empty = juce::File::createTempFile ("no-browser");
    ASSERT_TRUE (empty.createDirectory());
    ::setenv ("PATH", empty.getFullPathName().toRawUTF8(), 1);

    EXPECT_FALSE (platform::showFolderInFileBrowser (empty));

    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    (void) empty.deleteRecursively();
}

#endif
