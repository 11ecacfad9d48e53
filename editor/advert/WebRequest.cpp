#include "WebRequest.h"

#include "ImageDecoder.h"

#include <exception>
#include <stdexcept>

namespace
{
constexpr int readChunkBytes = 8192;
constexpr int initialBodyBytes = 256;

bool shouldStopReading()
{
    auto* thread = juce::Thread::getCurrentThread();
    return thread == nullptr || ! thread->isThreadRunning() || thread->threadShouldExit();
}
} // namespace

WebRequest::~WebRequest()
{
    {
        const juce::ScopedLock sl (lock);

        if (stream != nullptr)
            stream->cancel();
    }

    stream.reset();
}

void WebRequest::cancel()
{
    const juce::ScopedLock sl (lock);
    cancelled = true;

    if (stream != nullptr)
        stream->cancel();
}

juce::WebInputStream* WebRequest::openStream (const juce::URL& url, bool parametersInBody)
{
    const juce::ScopedLock sl (lock);

    if (cancelled)
        return nullptr;

    stream.reset();
    stream = std::make_unique<juce::WebInputStream> (url, parametersInBody);
    return stream.get();
}

juce::String WebRequest::performRequest (const juce::URL& url, const Parameters& parameters, const juce::String& method)
{
    auto request = url;

    for (const auto& [name, value] : parameters)
        request = request.withParameter (name, value);

    auto* web = openStream (request, method == bodyMethod.decode());

    if (web == nullptr || ! web->connect (nullptr))
        return {};

    if (shouldStopReading())
        return {};

    if (web->isError() || web->getStatusCode() != 200)
        return {};

    juce::MemoryOutputStream body (initialBodyBytes);
    juce::HeapBlock<char> buffer (readChunkBytes);

    if (! web->isExhausted())
    {
        while (! web->isError() && ! shouldStopReading())
        {
            const auto bytesRead = web->read (buffer.get(), readChunkBytes);

            if (bytesRead < 1)
                break;

            body.write (buffer.get(), (size_t) bytesRead);

            if (web->isExhausted())
                break;
        }
    }

    if (shouldStopReading() || web->isError())
        return {};

    return body.toString();
}

juce::Image WebRequest::downloadImage (const juce::URL& url)
{
    try
    {
        auto* web = openStream (url, false);

        if (web == nullptr || ! web->connect (nullptr))
            throw std::runtime_error ("Failed to connect to URL.");

        const auto status = web->getStatusCode();

        if (status != 200)
            throw std::runtime_error ("HTTP Request failed with status code: " + std::to_string (status));

        juce::MemoryBlock data;

        // A cancelled or broken transfer leaves the stream in error: its bytes
        // are at best a truncated picture.
        if (web->readIntoMemoryBlock (data) == 0 || web->isError())
            throw std::runtime_error ("Failed to read data from stream.");

        auto picture = ImageDecoder::decode (data.getData(), data.getSize());

        if (! picture.isValid())
            throw std::runtime_error ("Failed to load image from data.");

        return picture;
    }
    catch (const std::exception&)
    {
        return {};
    }
}
