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
//
// Answers are bounded: a text answer larger than maxTextBytes and a picture
// larger than maxImageBytes fail. One that announces a larger length is
// refused before its body is read; one that does not is read only until it
// passes the limit. Either way its connection is closed at once.
class WebRequest
{
public:
    using Parameters = std::vector<std::pair<juce::String, juce::String>>;

    // The advert's JSON answer is a few hundred bytes; its picture is at most
    // a few hundred kilobytes.
    static constexpr juce::int64 maxTextBytes = 64 * 1024;
    static constexpr juce::int64 maxImageBytes = 4 * 1024 * 1024;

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

    // Closes the connection of a request whose answer is refused.
    void closeStream();

    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE (WebRequest)
};
