#include "FetchWorker.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <vector>

namespace
{
// The workers whose thread outlived the wait for it, until their threads
// have ended. Made when the first one is kept, which is after everything
// such a thread uses (the framework's thread and network state) exists, so
// it is destroyed before those when the module is unloaded; its destructor
// waits for the threads then.
class KeptWorkers
{
public:
    static KeptWorkers& get()
    {
        static KeptWorkers workers;
        return workers;
    }

    // Null until a worker has been kept.
    static KeptWorkers* find() { return instance.load(); }

    void keep (std::shared_ptr<FetchWorker> worker)
    {
        std::vector<std::shared_ptr<FetchWorker>> ended; // deleted after the lock is released
        const std::lock_guard<std::mutex> guard (mutex);
        takeEnded (ended);
        workers.push_back (std::move (worker));
    }

    bool waitForAll (int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        for (const auto& worker : snapshot())
        {
            const auto left = deadline - juce::Time::getMillisecondCounterHiRes();

            if (! worker->waitForThreadToExit (juce::jmax (0, (int) left)))
                break;
        }

        std::vector<std::shared_ptr<FetchWorker>> ended;
        const std::lock_guard<std::mutex> guard (mutex);
        takeEnded (ended);
        return workers.empty();
    }

    ~KeptWorkers()
    {
        // A thread that is still running uses its worker: that one is never
        // deleted.
        if (! waitForAll (FetchWorker::releasedWorkersTimeoutMs))
            new std::vector<std::shared_ptr<FetchWorker>> (std::move (workers));

        instance = nullptr;
    }

private:
    KeptWorkers() { instance = this; }

    std::vector<std::shared_ptr<FetchWorker>> snapshot()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return workers;
    }

    // Moves the workers whose thread has ended into `ended`; `mutex` is held.
    void takeEnded (std::vector<std::shared_ptr<FetchWorker>>& ended)
    {
        const auto firstEnded = std::partition (workers.begin(), workers.end(),
                                                [] (const auto& w) { return w->isThreadRunning(); });
        std::move (firstEnded, workers.end(), std::back_inserter (ended));
        workers.erase (firstEnded, workers.end());
    }

    static inline std::atomic<KeptWorkers*> instance { nullptr };

    std::mutex mutex;
    std::vector<std::shared_ptr<FetchWorker>> workers;
};

std::atomic<int> liveInstances { 0 };
} // namespace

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

    KeptWorkers::get().keep (std::move (worker));
}

bool FetchWorker::waitForReleasedWorkers (int timeoutMs)
{
    if (auto* kept = KeptWorkers::find())
        return kept->waitForAll (timeoutMs);

    return true;
}

FetchWorker::InstanceGuard::InstanceGuard()
{
    ++liveInstances;
}

FetchWorker::InstanceGuard::~InstanceGuard()
{
    if (--liveInstances == 0)
        waitForReleasedWorkers (releasedWorkersTimeoutMs);
}
