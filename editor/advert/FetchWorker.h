#pragma once

#include "WebRequest.h"

#include <juce_core/juce_core.h>

#include <memory>

// A worker thread that makes one web request. It can be stopped while the
// request is still connecting or reading, and it is never destroyed while
// its thread runs: a worker that outlives the wait for it is deleted only
// once its thread has ended.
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
    // ended within the wait, otherwise by a helper thread as soon as it ends,
    // so its request, address and callback stay valid while they are used.
    static void release (std::shared_ptr<FetchWorker> worker, int timeoutMs);

protected:
    WebRequest webRequest;
};
