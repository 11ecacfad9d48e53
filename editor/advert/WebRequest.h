#pragma once

#include "processor/FixedText.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <utility>
#include <vector>

// One blocking HTTP request at a time, made by a worker thread. The object
// keeps the stream of its latest request so that its owner can cancel a
// request that is still connecting or reading. Failures come back only as an
// empty text or a null image.
class WebRequest
{
public:
    using Parameters = std::vector<std::pair<juce::String, juce::String>>;

    // The method text that sends the parameters form-encoded in the request
    // body; any other text appends them to the address as a query.
    static constexpr FixedText bodyMethod { "POST" };

    WebRequest() = default;
    ~WebRequest();

    // Sends one request and returns the whole response body as text; an empty
    // text on any failure. Works only on a running juce::Thread that has not
    // been asked to exit.
    juce::String performRequest (const juce::URL& url, const Parameters& parameters, const juce::String& method);

    // Fetches the address and decodes the bytes as a picture; a null image on
    // any failure. Any thread may call it.
    juce::Image downloadImage (const juce::URL& url);

    // Makes a pending connect or read return, and refuses every later
    // request. Safe to call from any thread while a request is running.
    void cancel();

private:
    // Creates the stream of a new request in place of the previous one;
    // nullptr once the request has been cancelled.
    juce::WebInputStream* openStream (const juce::URL& url, bool parametersInBody);

    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE (WebRequest)
};
