#include "LocalHttpServer.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>

namespace
{
// The poll interval, which bounds how long each loop takes to notice stopping, release or a
// hang-up.
constexpr int pollMs = 20;

// The reason phrase in the status line. Codes not listed get the generic "Status".
juce::String reasonFor (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default:  return "Status";
    }
}

// Sends everything unless the client hangs up or the server stops; a client
// that stops reading only holds the sender up until then. `sent` counts the
// bytes as they go.
bool writeAll (juce::StreamingSocket& socket, const void* data, size_t size, const std::atomic<bool>& stopping,
               std::atomic<juce::int64>* sent = nullptr)
{
    // Each round waits up to pollMs for the socket to become writable, so stopping is checked at
    // least that often. It then sends without blocking and advances past whatever part was
    // written.
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        if (stopping)
            return false;

        pollfd writable { socket.getRawSocketHandle(), POLLOUT, 0 };

        // A poll timeout and a poll error both just go round again, back to the stopping check.
        if (::poll (&writable, 1, pollMs) <= 0)
            continue;

        // MSG_NOSIGNAL: a client that has hung up must not raise SIGPIPE.
        const auto written = ::send (socket.getRawSocketHandle(), bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);

        // Transient errors are retried on the next round.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;

        // Any other error, or a write of zero bytes, ends the send as failed.
        if (written <= 0)
            return false;

        // Counted after each chunk, so bodyBytesSent() grows while a body is still being sent.
        if (sent != nullptr)
            *sent += written;

        bytes += written;
        size -= (size_t) written;
    }

    return true;
}
} // namespace

LocalHttpServer::Response LocalHttpServer::Response::text (const juce::String& body, int status)
{
    Response r;
    r.status = status;
    // The body holds the UTF-8 bytes of the text without a terminating zero.
    r.body = juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8());
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::bytes (const juce::MemoryBlock& body, const juce::String& contentType)
{
    Response r;
    r.body = juce::MemoryBlock (body); // moved in: see serve()
    r.contentType = contentType;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::stalling (Stall where) const
{
    // Each builder returns a changed copy and leaves the original alone, so calls chain, for
    // example text("x").stalling (Stall::midBody).
    auto r = *this;
    r.stall = where;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::announcing (juce::int64 length) const
{
    auto r = *this;
    r.announcedLength = length;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::withoutLength() const
{
    auto r = *this;
    r.sendsLength = false;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::repeatedEndlessly() const
{
    // An endless body always goes out without a Content-Length.
    auto r = withoutLength();
    r.endless = true;
    return r;
}

LocalHttpServer::LocalHttpServer()
{
    // libcurl would send requests through a proxy named in the environment.
    ::setenv ("no_proxy", "127.0.0.1", 1);
    ::setenv ("NO_PROXY", "127.0.0.1", 1);

    // Port 0 asks the system for a free port. On failure port stays 0, isListening() is false and
    // acceptLoop exits at once.
    if (listener.createListener (0, "127.0.0.1"))
        port = listener.getBoundPort();

    // Started only after port is set, because acceptLoop reads port.
    acceptor = std::thread ([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    stopping = true;
    // stopping is set before the release, so held threads wake to find stopping true.
    // waitForRelease then returns false and serve ends without sending the rest.
    releaseStalls();

    // The acceptor is joined first, so the connections vector no longer grows while its threads
    // are joined.
    if (acceptor.joinable())
        acceptor.join();

    for (auto& t : connections)
        if (t.joinable())
            t.join();

    listener.close();
}

juce::String LocalHttpServer::url (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

void LocalHttpServer::setRoute (const juce::String& path, Response response)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Replaces any earlier response for the path. A connection already being served keeps the copy
    // it took.
    routes[path] = std::move (response);
}

std::vector<LocalHttpServer::Request> LocalHttpServer::requestsFor (const juce::String& path) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Copies of the matching requests, in the order they arrived.
    std::vector<Request> result;

    for (const auto& r : received)
        if (r.path == path)
            result.push_back (r);

    return result;
}

size_t LocalHttpServer::requestCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return received.size();
}

bool LocalHttpServer::waitForRequests (const juce::String& path, size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    // The count is re-checked under the lock on each notification. The result is false if the
    // timeout passes first.
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&]
    {
        size_t n = 0;
        for (const auto& r : received)
            n += r.path == path ? 1 : 0;
        return n >= count;
    });
}

bool LocalHttpServer::waitForStalls (int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return stalled >= count; });
}

void LocalHttpServer::releaseStalls()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // released is never reset, so any stall that starts after this passes at once.
        released = true;
    }
    changed.notify_all();
}

bool LocalHttpServer::waitForRelease (juce::StreamingSocket& socket)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Counted before waiting, so waitForStalls sees the hold as soon as it begins.
    ++stalled;
    changed.notify_all();

    // Wakes every pollMs to look for a hang-up while still waiting for release.
    while (! changed.wait_for (lock, std::chrono::milliseconds (pollMs), [this] { return released; }))
    {
        // A client that hangs up while held back is counted, and served no more.
        char probe;

        // A readable socket on which a peek returns 0 bytes means the client has closed its end.
        // MSG_PEEK leaves any real data unread.
        if (socket.waitUntilReady (true, 0) == 1
            && ::recv (socket.getRawSocketHandle(), &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
        {
            ++abandoned;
            changed.notify_all();
            return false;
        }
    }

    // After a release this is false only when the release came from the destructor.
    return ! stopping;
}

bool LocalHttpServer::waitForHangUps (int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return abandoned >= count; });
}

// Counts a client that hung up during an endless body, where no stall is involved.
void LocalHttpServer::noteHangUp()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++abandoned;
    }
    changed.notify_all();
}

juce::int64 LocalHttpServer::bodyBytesSent() const
{
    return bodyBytes.load();
}

bool LocalHttpServer::sendBody (juce::StreamingSocket& socket, const void* data, size_t size)
{
    // Only body bytes are counted. serve writes the headers with writeAll and passes no counter.
    return writeAll (socket, data, size, stopping, &bodyBytes);
}

int LocalHttpServer::closedPort()
{
    juce::StreamingSocket probe;

    // Returns 1 when no listener could be made at all.
    if (! probe.createListener (0, "127.0.0.1"))
        return 1;

    // Binds a free port and closes it at once, so nothing is listening on it afterwards.
    const auto freePort = probe.getBoundPort();
    probe.close();
    return freePort;
}

void LocalHttpServer::acceptLoop()
{
    // A port of 0 means the listener never bound, so there is nothing to accept.
    while (! stopping && port > 0)
    {
        if (listener.waitUntilReady (true, pollMs) != 1)
            continue;

        if (auto* socket = listener.waitForNextConnection())
        {
            // The shared_ptr owns the socket and is captured by the thread, so the socket lives as
            // long as that thread's function. Only this thread and the destructor, after joining
            // it, touch the connections vector.
            std::shared_ptr<juce::StreamingSocket> connection (socket);
            connections.emplace_back ([this, connection] { serve (*connection); });
        }
    }
}

bool LocalHttpServer::readRequest (juce::StreamingSocket& socket, Request& request)
{
    juce::MemoryBlock data;
    char buffer[4096];
    // headerEnd stays -1 until the blank line ends the headers, so they are parsed only once.
    // Until then the whole buffer is re-scanned after each read.
    int headerEnd = -1;
    int contentLength = 0;

    for (;;)
    {
        if (stopping)
            return false;

        if (headerEnd < 0)
        {
            const auto text = data.toString();
            headerEnd = text.indexOf ("\r\n\r\n");

            if (headerEnd >= 0)
            {
                const auto lines = juce::StringArray::fromLines (text.substring (0, headerEnd));
                // For "GET /advert?x=1 HTTP/1.1", method is GET, path /advert and query x=1.
                // Without a "?", the query is empty and the path is the whole target.
                const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", "");
                request.method = requestLine[0];
                const auto target = requestLine[1];
                request.path = target.upToFirstOccurrenceOf ("?", false, false);
                request.query = target.fromFirstOccurrenceOf ("?", false, false);

                for (int i = 1; i < lines.size(); ++i)
                {
                    // Header names are matched case-insensitively. With no Content-Length the
                    // length stays 0 and the body is empty.
                    const auto name = lines[i].upToFirstOccurrenceOf (":", false, false).trim().toLowerCase();
                    const auto value = lines[i].fromFirstOccurrenceOf (":", false, false).trim();

                    if (name == "content-length")
                        contentLength = value.getIntValue();
                    else if (name == "content-type")
                        request.contentType = value;
                }
            }
        }

        // The request is complete once the buffer holds the headers, the 4-byte blank line and
        // Content-Length body bytes. For example, headerEnd 100 with length 20 needs 124 bytes.
        if (headerEnd >= 0 && (int) data.getSize() >= headerEnd + 4 + contentLength)
        {
            request.body = juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + headerEnd + 4, contentLength);
            return true;
        }

        const auto ready = socket.waitUntilReady (true, pollMs);

        // A socket error ends the read. A timeout loops back to the stopping check.
        if (ready < 0)
            return false;

        if (ready == 0)
            continue;

        const auto n = socket.read (buffer, (int) sizeof (buffer), false);

        // The client closed or failed before a full request arrived.
        if (n <= 0)
            return false;

        data.append (buffer, (size_t) n);
    }
}

void LocalHttpServer::serve (juce::StreamingSocket& socket)
{
    Request request;

    if (! readRequest (socket, request))
        return;

    // Copy-constructed, never assigned: juce::MemoryBlock's assignment of an
    // empty block hands memcpy a null pointer, which UBSan rejects.
    const Response response = [&]
    {
        // Recording the request and looking up its route share one lock. The Response is copied
        // out, so the route can change while this one is sent.
        const std::lock_guard<std::mutex> lock (mutex);
        received.push_back (request);

        if (auto it = routes.find (request.path); it != routes.end())
            return it->second;

        return Response::text ("not here", 404);
    }();
    // Wakes waitForRequests for the request just recorded.
    changed.notify_all();

    if (response.stall == Stall::beforeHeaders && ! waitForRelease (socket))
        return;

    const auto bodySize = (juce::int64) response.body.getSize();
    // An announcedLength of -1 means the body's own size.
    const auto announced = response.announcedLength >= 0 ? response.announcedLength : bodySize;

    juce::String head;
    head << "HTTP/1.1 " << response.status << " " << reasonFor (response.status) << "\r\n"
         << "Content-Type: " << response.contentType << "\r\n";

    if (response.sendsLength)
        head << "Content-Length: " << announced << "\r\n";

    head << "Connection: close\r\n\r\n";

    if (! writeAll (socket, head.toRawUTF8(), head.getNumBytesAsUTF8(), stopping))
        return;

    auto* body = static_cast<const char*> (response.body.getData());

    if (response.endless)
    {
        // Sends the whole body again and again. sentHere counts the bytes sent on this connection,
        // so a 1 MiB body stops after 64 sends. An empty body sends nothing, because bodySize > 0
        // fails at once.
        for (juce::int64 sentHere = 0; ! stopping && bodySize > 0; sentHere += bodySize)
        {
            if (sentHere >= endlessCapBytes)
            {
                // At the cap the connection is held open until release or hang-up rather than
                // closed.
                waitForRelease (socket);
                return;
            }

            if (! sendBody (socket, body, (size_t) bodySize))
            {
                // A send that fails because the server is stopping is not counted as a hang-up.
                if (! stopping)
                    noteHangUp();

                return;
            }
        }

        return;
    }

    // midBody first sends half the body, rounded down: an 11-byte body sends 5 bytes, holds, then
    // sends 6. A 1-byte body has a half of 0 and is sent without holding.
    auto sent = response.stall == Stall::midBody ? response.body.getSize() / 2 : 0;

    if (sent > 0 && (! sendBody (socket, body, sent) || ! waitForRelease (socket)))
        return;

    if (! sendBody (socket, body + sent, response.body.getSize() - sent))
        return;

    // The rest of an announced length never comes.
    if (announced > bodySize)
        waitForRelease (socket);
}
