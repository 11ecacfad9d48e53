#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 and a free port, for tests of the web
// code. It answers each path with the response set for it (404 for others),
// can hold a response back before its headers or in the middle of its body
// until the test releases it, can send a body that never ends or announce a
// length other than the body's, and records every request it receives and
// how many body bytes it sent.
class LocalHttpServer
{
public:
    enum class Stall
    {
        none,
        beforeHeaders, // the request is read, nothing is answered: the client is still connecting
        midBody        // headers and half the body are sent: the client is reading
    };

    struct Response
    {
        int status = 200;
        juce::MemoryBlock body;
        juce::String contentType = "application/json";
        Stall stall = Stall::none;

        // The Content-Length sent; -1: the body's size. When it is larger,
        // the connection is held open after the body, as if the rest were
        // still on its way, until the client hangs up or the stalls are
        // released.
        juce::int64 announcedLength = -1;

        // False: no Content-Length is sent; the body ends when the server
        // closes the connection.
        bool sendsLength = true;

        // The body is sent again and again, without a Content-Length, until
        // the client hangs up. As a guard against a client that never does,
        // the server stops sending after endlessCapBytes and holds the
        // connection open instead.
        bool endless = false;

        static Response text (const juce::String& body, int status = 200);
        static Response bytes (const juce::MemoryBlock& body, const juce::String& contentType);
        Response stalling (Stall where) const;
        Response announcing (juce::int64 length) const;
        Response withoutLength() const;
        Response repeatedEndlessly() const;
    };

    static constexpr juce::int64 endlessCapBytes = 64 * 1024 * 1024;

    struct Request
    {
        juce::String method;
        juce::String path;
        juce::String query;
        juce::String contentType;
        juce::String body;
    };

    LocalHttpServer();
    ~LocalHttpServer();

    bool isListening() const { return port > 0; }
    int getPort() const { return port; }

    // "http://127.0.0.1:<port><path>"
    juce::String url (const juce::String& path) const;

    void setRoute (const juce::String& path, Response response);

    std::vector<Request> requestsFor (const juce::String& path) const;
    size_t requestCount() const;

    // Waits until `count` requests for `path` have arrived.
    bool waitForRequests (const juce::String& path, size_t count, int timeoutMs) const;

    // Waits until `count` responses in all are being held back.
    bool waitForStalls (int count, int timeoutMs) const;

    // Waits until clients have hung up on `count` held-back or endless
    // responses, or on ones whose announced length was never sent.
    bool waitForHangUps (int count, int timeoutMs) const;

    // Body bytes sent to all clients so far.
    juce::int64 bodyBytesSent() const;

    // Lets every held response go on (the rest of a body is then sent).
    void releaseStalls();

    // A port on 127.0.0.1 where nothing listens.
    static int closedPort();

private:
    void acceptLoop();
    bool readRequest (juce::StreamingSocket& socket, Request& request);
    void serve (juce::StreamingSocket& socket);
    bool waitForRelease (juce::StreamingSocket& socket);
    bool sendBody (juce::StreamingSocket& socket, const void* data, size_t size);
    void noteHangUp();

    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<bool> stopping { false };

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<juce::String, Response> routes;
    std::vector<Request> received;
    int stalled = 0;
    int abandoned = 0;
    bool released = false;
    std::atomic<juce::int64> bodyBytes { 0 };

    std::vector<std::thread> connections;
    std::thread acceptor;
};
