// Test entry point: every test process runs with its own temporary HOME, so
// settings and preset files land in a scratch folder and never in the real
// user's, with JUCE's message manager set up on the main thread, and with the
// framework's assertion reports kept for the tests to inspect.
#include <gtest/gtest.h>

#include "FrameworkAssertions.h"
#include "XServerAtoms.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string makeScratchHome()
{
    std::string pattern = "/tmp/stallout-test-home-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    return pattern;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto home = makeScratchHome();
    if (home.empty())
        return 2;

    ::setenv ("HOME", home.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");

    keepWindowManagerAtomsInterned();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        testsupport::installFrameworkAssertionLog();
        result = RUN_ALL_TESTS();
        testsupport::removeFrameworkAssertionLog();
    }

    if (std::getenv ("STALLOUT_KEEP_TEST_HOME") == nullptr)
        juce::File (juce::String (home)).deleteRecursively();

    return result;
}
