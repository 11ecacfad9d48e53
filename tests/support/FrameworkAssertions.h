#pragma once

// The framework's assertions as the tests see them. The builds of the
// plug-in's code that the window and unit tests use report every failed
// jassert to the framework's logger (JUCE_LOG_ASSERTIONS); the test entry
// point installs a logger that keeps those reports, so that a test can tell
// whether one fired while it ran.
#include <juce_core/juce_core.h>

namespace testsupport
{
// Makes the framework's logger keep assertion reports (and print every
// message, as the framework would); once, from the test entry point.
void installFrameworkAssertionLog();
void removeFrameworkAssertionLog();

// Every assertion report so far, oldest first, such as
// "JUCE Assertion failure in juce_LookAndFeel.cpp:52".
juce::StringArray frameworkAssertions();

// The assertion reports made while it exists.
class AssertionWatch
{
public:
    AssertionWatch() : start (frameworkAssertions().size()) {}

    juce::StringArray caught() const
    {
        auto all = frameworkAssertions();
        all.removeRange (0, start);
        return all;
    }

private:
    int start;
};
} // namespace testsupport
