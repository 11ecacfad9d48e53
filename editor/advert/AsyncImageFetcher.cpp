#include "AsyncImageFetcher.h"

AsyncImageFetcher::AsyncImageFetcher (const juce::URL& u, std::function<void (juce::Image)> cb)
    : FetchWorker ("Async Image Fetcher Thread"),
      url (u),
      callback (std::move (cb))
{
}

AsyncImageFetcher::~AsyncImageFetcher()
{
    // The members below go only once the thread no longer uses them.
    stop (-1);
}

void AsyncImageFetcher::run()
{
    auto picture = webRequest.downloadImage (url);

    if (threadShouldExit() || callback == nullptr)
        return;

    juce::MessageManager::callAsync ([handler = callback, picture = std::move (picture)] { handler (picture); });
}
