/*
 * Performs one text request on the worker thread and posts its body to the message thread, where
 * the callback receives it.
 */
#include "AsyncWebFetcher.h"

AsyncWebFetcher::AsyncWebFetcher (const juce::URL& u,
                                  const WebRequest::Parameters& p,
                                  std::function<void (juce::String)> cb,
                                  const juce::String& m)
    : FetchWorker ("Background Web Fetcher Thread"),
      url (u),
      parameters (p),
      callback (std::move (cb)),
      method (m)
{
}

AsyncWebFetcher::~AsyncWebFetcher()
{
    // The members below go only once the thread no longer uses them.
    stop (-1);
}

void AsyncWebFetcher::run()
{
    auto body = webRequest.performRequest (url, parameters, method);

    // After a stop request nothing is posted, so a cancelled request's empty body never reaches
    // the callback.
    if (threadShouldExit() || callback == nullptr)
        return;

    juce::MessageManager::callAsync ([handler = callback, body = std::move (body)] { handler (body); });
}
