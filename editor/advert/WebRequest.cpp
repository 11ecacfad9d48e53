/*
 * Makes blocking HTTP requests through one WebInputStream kept under a lock, so cancel() from
 * another thread reaches the request in progress. Both requests open a stream, require a
 * connection and status 200, then read the body under a byte limit; any failure yields an empty
 * text or a null image.
 */
#include "WebRequest.h"

#include "ImageDecoder.h"

#include <exception>
#include <stdexcept>

namespace
{
constexpr int readChunkBytes = 8192;
constexpr int imageChunkBytes = 65536;
constexpr int initialBodyBytes = 256;

// Reading stops when the calling thread is not a running juce::Thread or has been asked to exit;
// downloadImage passes a check that never stops and depends on cancel() instead.
bool shouldStopReading()
{
    auto* thread = juce::Thread::getCurrentThread();
    return thread == nullptr || ! thread->isThreadRunning() || thread->threadShouldExit();
}

bool announcesMoreThan (juce::WebInputStream& web, juce::int64 limit)
{
    return web.getTotalLength() > limit; // -1 when the answer announces no length
}

// Reads the body into `out` until the stream ends, a read gives nothing,
// the stream fails or `shouldStop` holds. It never asks for more than one
// byte past `limit`, and returns false as soon as `out` holds more than
// `limit` bytes.
template <typename ShouldStop>
bool readBodyWithin (juce::WebInputStream& web, juce::MemoryOutputStream& out, juce::int64 limit,
                     int chunkBytes, ShouldStop&& shouldStop)
{
    if (web.isExhausted())
        return true;

    juce::HeapBlock<char> buffer (chunkBytes);

    while (! web.isError() && ! shouldStop())
    {
        // Asks for at most one byte past the limit: with limit 65536 and 65530 bytes stored, room
        // is 7, so at most 7 more bytes are read and 65537 trips the check below.
        const auto room = limit + 1 - (juce::int64) out.getDataSize();
        const auto bytesRead = web.read (buffer.get(), (int) juce::jmin ((juce::int64) chunkBytes, room));

        if (bytesRead < 1)
            break;

        out.write (buffer.get(), (size_t) bytesRead);

        if ((juce::int64) out.getDataSize() > limit)
            return false;

        if (web.isExhausted())
            break;
    }

    return true;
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

void WebRequest::closeStream()
{
    const juce::ScopedLock sl (lock);
    stream.reset();
}

juce::WebInputStream* WebRequest::openStream (const juce::URL& url, bool parametersInBody)
{
    const juce::ScopedLock sl (lock);

    if (cancelled)
        return nullptr;

    // The previous stream is deleted first so at most one connection is open; the lock keeps
    // cancel() from touching a stream while it is replaced.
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

    // A stop request that arrived while connecting ends the request before the status is read.
    if (shouldStopReading())
        return {};

    if (web->isError() || web->getStatusCode() != 200)
        return {};

    juce::MemoryOutputStream body (initialBodyBytes);

    // Closing at once drops a refused connection instead of keeping it open until the next request
    // replaces the stream.
    if (announcesMoreThan (*web, maxTextBytes)
        || ! readBodyWithin (*web, body, maxTextBytes, readChunkBytes, shouldStopReading))
    {
        closeStream();
        return {};
    }

    // A stop or a stream error after reading means the body may be cut short, so it is discarded.
    if (shouldStopReading() || web->isError())
        return {};

    return body.toString();
}

juce::Image WebRequest::downloadImage (const juce::URL& url)
{
    // Every failure throws a runtime_error that the catch below turns into a null image.
    try
    {
        auto* web = openStream (url, false);

        if (web == nullptr || ! web->connect (nullptr))
            throw std::runtime_error ("Failed to connect to URL.");

        const auto status = web->getStatusCode();

        if (status != 200)
            throw std::runtime_error ("HTTP Request failed with status code: " + std::to_string (status));

        juce::MemoryOutputStream data;

        if (announcesMoreThan (*web, maxImageBytes)
            || ! readBodyWithin (*web, data, maxImageBytes, imageChunkBytes, [] { return false; }))
        {
            closeStream();
            throw std::runtime_error ("Picture larger than allowed.");
        }

        // A cancelled or broken transfer leaves the stream in error: its bytes
        // are at best a truncated picture.
        if (data.getDataSize() == 0 || web->isError())
            throw std::runtime_error ("Failed to read data from stream.");

        auto picture = ImageDecoder::decode (data.getData(), data.getDataSize());

        if (! picture.isValid())
            throw std::runtime_error ("Failed to load image from data.");

        return picture;
    }
    catch (const std::exception&)
    {
        return {};
    }
}
