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
// until the test releases it, and records every request it receives.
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

        static Response text (const juce::String& body, int status = 200);
        static Response bytes (const juce::MemoryBlock& body, const juce::String& contentType);
        Response stalling (Stall where) const;
    };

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

    // "http://127.0.0.1:<port><path>"
    juce::String url (const juce::String& path) const;

    void setRoute (const juce::String& path, Response response);

    std::vector<Request> requestsFor (const juce::String& path) const;
    size_t requestCount() const;

    // Waits until `count` requests for `path` have arrived.
    bool waitForRequests (const juce::String& path, size_t count, int timeoutMs) const;

    // Waits until `count` responses in all are being held back.
    bool waitForStalls (int count, int timeoutMs) const;

    // Waits until clients have hung up on `count` held-back responses.
    bool waitForHangUps (int count, int timeoutMs) const;

    // Lets every held response go on (the rest of a body is then sent).
    void releaseStalls();

    // A port on 127.0.0.1 where nothing listens.
    static int closedPort();

private:
    void acceptLoop();
    bool readRequest (juce::StreamingSocket& socket, Request& request);
    void serve (juce::StreamingSocket& socket);
    bool waitForRelease (juce::StreamingSocket& socket);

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

    std::vector<std::thread> connections;
    std::thread acceptor;
};
