#pragma once

#include "WebRequest.h"

#include <juce_core/juce_core.h>

#include <memory>

// A worker thread that makes one web request. It can be stopped while the
// request is still connecting or reading, and it is never destroyed while
// its thread runs: a worker that outlives the wait for it is kept by the
// module and deleted only once its thread has ended. No other thread is
// started for that, and the module does not let go before those threads have
// ended: the last plug-in instance to go waits for them, and so does the
// unloading of the module, each for at most releasedWorkersTimeoutMs.
class FetchWorker : public juce::Thread
{
public:
    explicit FetchWorker (const juce::String& name);

    // Subclasses stop the thread (stop (-1)) in their destructors, before the
    // members that run() uses go; owners normally stop it well before that.
    ~FetchWorker() override = default;

    // Asks the thread to exit and cancels its request, without waiting.
    void requestStop();

    // requestStop(), then waits up to timeoutMs for the thread to end.
    // Returns true when no thread runs any more.
    bool stop (int timeoutMs);

    // Stops the worker and lets go of it. It is deleted here when its thread
    // ended within the wait (and nothing else holds it); otherwise the module
    // keeps it until its thread has ended, so its request, address and
    // callback stay valid while they are used.
    static void release (std::shared_ptr<FetchWorker> worker, int timeoutMs);

    // Waits up to timeoutMs for the threads of the workers the module keeps,
    // then deletes every one whose thread has ended. Returns true when none
    // is left.
    static bool waitForReleasedWorkers (int timeoutMs);

    // How long the last instance's teardown, and the module's unloading,
    // wait for kept workers (on top of the wait each worker had already).
    static constexpr int releasedWorkersTimeoutMs = 10000;

    // One for each plug-in instance, for its whole life. When the last one
    // goes, the module's kept workers are waited for.
    class InstanceGuard
    {
    public:
        InstanceGuard();
        ~InstanceGuard();

        JUCE_DECLARE_NON_COPYABLE (InstanceGuard)
    };

protected:
    WebRequest webRequest;
};
