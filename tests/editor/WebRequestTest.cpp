/*
 * Tests WebRequest's text requests and picture downloads against a LocalHttpServer on the loopback
 * address. The fixture registers fixed routes on a fresh server for each test, and most calls run
 * on a TaskThread, because a call made off a juce::Thread returns an empty text even though the
 * server answered. Every failure is expected to give an empty text or a null image: a non-200
 * status, an empty body, a refused connection, an exit signal, a cancel or a body over
 * WebRequest's limits. Tests that need stalls, hang-ups or byte counts of their own build a
 * private server so that those counts start at zero.
 */
#include <gtest/gtest.h>

#include "AdvertTestSupport.h"
#include "LocalHttpServer.h"
#include "editor/advert/WebRequest.h"

using namespace advert_test;
using Stall = LocalHttpServer::Stall;
using Response = LocalHttpServer::Response;

namespace
{
class WebRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the server could not listen, every route below would be useless, so the assertion
        // ends the test here.
        ASSERT_TRUE (server.isListening());
        server.setRoute ("/json", Response::text (R"({"ad_copy":"Hello"})"));
        server.setRoute ("/empty", Response::text (""));
        // The three bytes before the text are expected to be gone from the result, with é read as
        // UTF-8.
        server.setRoute ("/bom", Response::text (juce::String::fromUTF8 ("\xef\xbb\xbf" "caf\xc3\xa9 au lait")));
        server.setRoute ("/picture.png", Response::bytes (pngBytes(), "image/png"));
        // The length 15 is exactly the literal's length; the picture test expects this body to
        // fail decoding.
        server.setRoute ("/broken-picture.png", Response::bytes (juce::MemoryBlock ("\x89PNG not really", 15), "image/png"));
    }

    // performRequest on a juce::Thread of its own, as the workers call it.
    juce::String requestOnThread (WebRequest& request, const juce::String& address,
                                  const WebRequest::Parameters& parameters = {}, const juce::String& method = "GET")
    {
        // The sentinel tells a thread that never ran the lambda apart from one whose request
        // returned an empty text.
        juce::String result = "<not run>";
        TaskThread thread ([&] { result = request.performRequest (juce::URL (address), parameters, method); });
        thread.startThread();
        EXPECT_TRUE (thread.waitForThreadToExit (patienceMs));
        return result;
    }

    LocalHttpServer server;
};
} // namespace

TEST_F (WebRequestTest, ReturnsTheBodyOfA200AndAnEmptyTextOnEveryFailure)
{
    // Each case gets its own WebRequest, so a failure in one cannot affect the next.
    const struct { const char* address; juce::String expected; } cases[] = {
        { "/json", R"({"ad_copy":"Hello"})" },
        { "/missing", "" },              // 404 with a body
        { "/empty", "" },                // 200 without one
        { "/bom", juce::String::fromUTF8 ("caf\xc3\xa9 au lait") }, // mark skipped, UTF-8 read
    };

    for (const auto& c : cases)
    {
        WebRequest request;
        EXPECT_EQ (requestOnThread (request, server.url (c.address)), c.expected) << c.address;
    }

    WebRequest request;
    // Nothing listens on closedPort, so the connection is refused rather than answered.
    const auto refused = "http://127.0.0.1:" + juce::String (LocalHttpServer::closedPort()) + "/json";
    EXPECT_EQ (requestOnThread (request, refused), "");
}

TEST_F (WebRequestTest, OnlyTheBodyMethodSendsParametersInTheBody)
{
    // The space and the & must be percent-encoded, giving "id%207%26more", or the & would split
    // the value into a second pair.
    const WebRequest::Parameters parameters { { "ad", "id 7&more" }, { "instance", "inst-1" } };
    const juce::String expectedEncoding = "ad=id%207%26more&instance=inst-1";

    // The body is used only for the exact bodyMethod text; its lower-case form, GET and an empty
    // method all put the parameters in the query.
    const struct { juce::String method; bool inBody; } cases[] = {
        { WebRequest::bodyMethod.decode(), true },
        { WebRequest::bodyMethod.decode().toLowerCase(), false }, // compared case-sensitively
        { "GET", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        // The fixture's server keeps every request it has received across cases, so only the one
        // added by this case is checked.
        const auto before = server.requestsFor ("/json").size();
        WebRequest request;
        EXPECT_EQ (requestOnThread (request, server.url ("/json"), parameters, c.method), R"({"ad_copy":"Hello"})");

        const auto received = server.requestsFor ("/json");
        ASSERT_EQ (received.size(), before + 1) << c.method;
        const auto& r = received.back();

        if (c.inBody)
        {
            EXPECT_EQ (r.method, "POST");
            EXPECT_EQ (r.query, "");
            EXPECT_EQ (r.body, expectedEncoding);
            EXPECT_EQ (r.contentType, "application/x-www-form-urlencoded");
        }
        else
        {
            EXPECT_EQ (r.method, "GET") << c.method;
            EXPECT_EQ (r.query, expectedEncoding) << c.method;
            EXPECT_EQ (r.body, "") << c.method;
        }
    }
}

// No thread is started here, and the test expects an empty result even though the server records
// one request.
TEST_F (WebRequestTest, PerformRequestOffAJuceThreadReturnsAnEmptyText)
{
    WebRequest request;
    EXPECT_EQ (request.performRequest (juce::URL (server.url ("/json")), {}, "GET"), "");
    EXPECT_EQ (server.requestsFor ("/json").size(), 1u); // the server did answer
}

TEST_F (WebRequestTest, AnExitRequestDuringTheReadGivesAnEmptyText)
{
    // 4000 × 10 gives a 40000-byte body, long enough that the mid-body stall leaves the read
    // unfinished.
    juce::String big;
    for (int i = 0; i < 4000; ++i)
        big << "0123456789";
    server.setRoute ("/slow", Response::text (big).stalling (Stall::midBody));

    WebRequest request;
    juce::String result = "<not run>";
    TaskThread thread ([&] { result = request.performRequest (juce::URL (server.url ("/slow")), {}, "GET"); });
    thread.startThread();

    // The exit is signalled only after the server has reached its stall, so it lands during the
    // read and not before the request starts.
    ASSERT_TRUE (server.waitForStalls (1, patienceMs));
    thread.signalThreadShouldExit();
    // Releasing after the signal lets the remaining body arrive, so an empty result shows the
    // signal, not a lost connection, decided the outcome.
    server.releaseStalls(); // the rest of the body arrives, but the thread was told to stop

    ASSERT_TRUE (thread.waitForThreadToExit (patienceMs));
    EXPECT_EQ (result, "");
}

TEST_F (WebRequestTest, CancelMakesAStalledConnectOrReadReturnEmpty)
{
    // beforeHeaders blocks the wait for a response; midBody blocks the body read.
    for (auto stall : { Stall::beforeHeaders, Stall::midBody })
    {
        LocalHttpServer stalling;
        stalling.setRoute ("/stall", Response::text (R"({"ad_copy":"late"})").stalling (stall));

        WebRequest request;
        juce::String text = "<not run>";
        // The picture starts out valid, so a null result proves downloadImage's result replaced
        // it.
        juce::Image picture (juce::Image::ARGB, 1, 1, true);
        TaskThread textThread ([&] { text = request.performRequest (juce::URL (stalling.url ("/stall")), {}, "GET"); });
        textThread.startThread();
        ASSERT_TRUE (stalling.waitForStalls (1, patienceMs));

        // cancel is called from the test thread while the worker is blocked inside the request.
        request.cancel();
        ASSERT_TRUE (textThread.waitForThreadToExit (patienceMs));
        EXPECT_EQ (text, "");

        // A cancelled request object makes no further request.
        const auto count = stalling.requestCount();
        // With the request count unchanged, neither a text request nor a download from the
        // cancelled object reached the server.
        EXPECT_EQ (requestOnThread (request, stalling.url ("/stall")), "");
        EXPECT_FALSE (request.downloadImage (juce::URL (stalling.url ("/stall"))).isValid());
        EXPECT_EQ (stalling.requestCount(), count);

        // The same for a picture download that is stuck.
        WebRequest imageRequest;
        TaskThread imageThread ([&] { picture = imageRequest.downloadImage (juce::URL (stalling.url ("/stall"))); });
        imageThread.startThread();
        // The text thread's stall already counted once on this server, so the picture's stall is
        // the second.
        ASSERT_TRUE (stalling.waitForStalls (2, patienceMs));

        imageRequest.cancel();
        ASSERT_TRUE (imageThread.waitForThreadToExit (patienceMs));
        EXPECT_FALSE (picture.isValid());
    }
}

TEST_F (WebRequestTest, DownloadImageDecodesAPictureAndGivesANullImageOnEveryFailure)
{
    WebRequest request;
    // The test expects pngBytes to decode as an 8 × 6 picture with an orange pixel at (3, 2).
    const auto picture = request.downloadImage (juce::URL (server.url ("/picture.png")));
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 8);
    EXPECT_EQ (picture.getHeight(), 6);
    EXPECT_EQ (picture.getPixelAt (3, 2), juce::Colours::orange);

    const juce::String failures[] = {
        server.url ("/missing"),            // 404
        server.url ("/empty"),              // nothing read
        server.url ("/json"),               // not a picture
        server.url ("/broken-picture.png"), // a PNG signature and nothing more
        "",                                 // no address at all
        "http://127.0.0.1:" + juce::String (LocalHttpServer::closedPort()) + "/picture.png",
    };

    // The same object is reused across all failures, and the final check shows none of them leaves
    // it unusable.
    for (const auto& address : failures)
        EXPECT_FALSE (request.downloadImage (juce::URL (address)).isValid()) << address;

    // The same object goes on working after failures.
    EXPECT_TRUE (request.downloadImage (juce::URL (server.url ("/picture.png"))).isValid());
}

namespace
{
// `bytes` followed by zeros up to `size` bytes: a PNG with bytes after its
// end still decodes.
juce::MemoryBlock paddedTo (juce::MemoryBlock bytes, size_t size)
{
    // Passing true zero-fills the added bytes.
    bytes.setSize (size, true);
    return bytes;
}

juce::MemoryBlock filler (size_t size)
{
    juce::MemoryBlock bytes (size);
    bytes.fillWith ('x');
    return bytes;
}

// The largest number of bytes that can be on their way between the server and
// a client that has stopped reading: the kernel's largest send and receive
// buffers of a loopback connection, and what the HTTP client reads ahead.
juce::int64 bytesInFlight()
{
    // Each file is expected to hold three numbers, of which the third is the largest buffer size;
    // if it cannot be read or has another shape, 8 MiB is assumed.
    const auto largest = [] (const char* path)
    {
        const auto fields = juce::StringArray::fromTokens (juce::File (path).loadFileAsString(), true);
        return fields.size() == 3 ? fields[2].getLargeIntValue() : (juce::int64) 8 * 1024 * 1024;
    };

    // With both files unreadable the bound is 8 + 8 + 4 = 20 MiB.
    return largest ("/proc/sys/net/ipv4/tcp_rmem") + largest ("/proc/sys/net/ipv4/tcp_wmem") + 4 * 1024 * 1024;
}
} // namespace

// Answers larger than the limits fail, whether they announce their length or
// not, and the client stops reading them at once; an answer exactly at the
// limit still arrives whole.
TEST_F (WebRequestTest, AnswersAreBoundedByTheirLimits)
{
    constexpr auto textLimit = WebRequest::maxTextBytes;
    constexpr auto imageLimit = WebRequest::maxImageBytes;

    // A body of exactly `size` bytes, each 'x', so its byte count equals its character count.
    const auto text = [] (juce::int64 size) { return Response::bytes (filler ((size_t) size), "text/plain"); };
    // The PNG is zero-padded to `size` bytes; the trailing zeros do not stop it decoding.
    const auto picture = [] (juce::int64 size) { return Response::bytes (paddedTo (pngBytes(), (size_t) size), "image/png"); };

    const struct
    {
        const char* name;
        bool image;
        Response response;
        bool arrives;
        // Set where the server would keep sending, so only the client closing the connection ends
        // the request.
        bool heldOpen; // the server would send more: the client must hang up
    } cases[] = {
        { "text at the limit", false, text (textLimit), true, false },
        { "text at the limit, length not announced", false, text (textLimit).withoutLength(), true, false },
        { "text one byte over, length not announced", false, text (textLimit + 1).withoutLength(), false, false },
        { "text announced one byte over", false, Response::text (R"({"ad_copy":"x"})").announcing (textLimit + 1), false, true },
        { "text without end", false, text (1000).repeatedEndlessly(), false, true },
        { "picture at the limit", true, picture (imageLimit), true, false },
        { "picture at the limit, length not announced", true, picture (imageLimit).withoutLength(), true, false },
        { "picture one byte over, length not announced", true, picture (imageLimit + 1).withoutLength(), false, false },
        { "picture announced one byte over", true, Response::bytes (pngBytes(), "image/png").announcing (imageLimit + 1), false, true },
        { "picture without end", true, Response::bytes (pngBytes(), "image/png").repeatedEndlessly(), false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh server per case means bodyBytesSent and the hang-up count cover this case alone.
        LocalHttpServer local;
        local.setRoute ("/answer", c.response);

        WebRequest request;
        juce::String body = "<not run>";
        juce::Image image;
        TaskThread thread ([&]
        {
            if (c.image)
                image = request.downloadImage (juce::URL (local.url ("/answer")));
            else
                body = request.performRequest (juce::URL (local.url ("/answer")), {}, "GET");
        });
        thread.startThread();

        // If the request hangs, cancelling and signalling free the thread so that it can be joined
        // before the next case; continue skips checks that would only repeat the failure.
        if (! thread.waitForThreadToExit (patienceMs))
        {
            ADD_FAILURE() << "the request did not end";
            request.cancel();
            thread.signalThreadShouldExit();
            ASSERT_TRUE (thread.waitForThreadToExit (patienceMs));
            continue;
        }

        if (c.image)
        {
            EXPECT_EQ (image.isValid(), c.arrives);
        }
        else if (c.arrives)
        {
            // A text exactly at the limit arrives whole: its UTF-8 byte count equals textLimit.
            EXPECT_EQ ((juce::int64) body.getNumBytesAsUTF8(), textLimit);
        }
        else
        {
            EXPECT_EQ (body, "");
        }

        // The connection is closed while the request object still exists,
        // and the bytes sent are bounded by the limit, not by the server.
        if (c.heldOpen)
            EXPECT_TRUE (local.waitForHangUps (1, patienceMs));

        const auto limit = c.image ? imageLimit : textLimit;
        // Bytes already in kernel buffers or read ahead by the client can leave the server after
        // the client stops reading, so that allowance is added to the limit.
        EXPECT_LE (local.bodyBytesSent(), limit + bytesInFlight());
    }
}
