/*
 * Routes every framework log message through one process-wide logger that prints it to standard
 * error and keeps the assertion-failure reports for later reading. Removing detaches the logger;
 * the reports it gathered stay readable.
 */
#include "FrameworkAssertions.h"

#include <iostream>
#include <mutex>

namespace testsupport
{
namespace
{
// Assertions can fail on any thread.
class AssertionLog : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
        {
            const std::lock_guard<std::mutex> lock (mutex);
            reports.add (message);
        }

        std::cerr << message << std::endl;
    }

    juce::StringArray get() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Returns a copy taken under the lock, so a caller never sees the list while another
        // thread is appending to it.
        return reports;
    }

private:
    mutable std::mutex mutex;
    juce::StringArray reports;
};

AssertionLog& log()
{
    static AssertionLog instance;
    return instance;
}
} // namespace

void installFrameworkAssertionLog()
{
    juce::Logger::setCurrentLogger (&log());
}

void removeFrameworkAssertionLog()
{
    juce::Logger::setCurrentLogger (nullptr);
}

juce::StringArray frameworkAssertions()
{
    return log().get();
}
} // namespace testsupport
