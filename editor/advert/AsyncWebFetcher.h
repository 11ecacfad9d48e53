#pragma once

#include "FetchWorker.h"

#include <functional>

// Runs one text request on its own thread and posts the response body (empty
// on failure) to the message thread.
class AsyncWebFetcher : public FetchWorker
{
public:
    AsyncWebFetcher (const juce::URL& url,
                     const WebRequest::Parameters& parameters,
                     std::function<void (juce::String)> callback,
                     const juce::String& method);
    ~AsyncWebFetcher() override;

    void run() override;

private:
    juce::URL url;
    WebRequest::Parameters parameters;
    std::function<void (juce::String)> callback;
    juce::String method;
};
