#pragma once

#include "FetchWorker.h"

#include <functional>

// Downloads one picture on its own thread and posts it (null on failure) to
// the message thread.
class AsyncImageFetcher : public FetchWorker
{
public:
    AsyncImageFetcher (const juce::URL& url, std::function<void (juce::Image)> callback);
    ~AsyncImageFetcher() override;

    void run() override;

private:
    juce::URL url;
    std::function<void (juce::Image)> callback;
};
