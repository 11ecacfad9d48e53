#include "FetchWorker.h"

#include <thread>

FetchWorker::FetchWorker (const juce::String& name)
    : juce::Thread (name)
{
}

void FetchWorker::requestStop()
{
    signalThreadShouldExit();
    notify();
    webRequest.cancel();
}

bool FetchWorker::stop (int timeoutMs)
{
    if (! isThreadRunning())
        return true;

    requestStop();
    return waitForThreadToExit (timeoutMs);
}

void FetchWorker::release (std::shared_ptr<FetchWorker> worker, int timeoutMs)
{
    if (worker == nullptr || worker->stop (timeoutMs))
        return;

    // The last reference goes with the helper thread's function object, after
    // the worker's thread has ended.
    std::thread ([orphan = std::move (worker)] { orphan->waitForThreadToExit (-1); }).detach();
}
