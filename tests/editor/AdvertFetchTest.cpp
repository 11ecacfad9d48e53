/*
 * Tests AdManager against a local HTTP server. fetchAdvertisement starts a worker thread that asks
 * for the advert, and its result reaches the manager through posted message-loop calls. Those
 * calls store the texts, may start a second thread for the picture, and report once through
 * onAdLoaded. Each test builds its own manager with makeManager, and settleAdvert waits out both
 * threads and the posted calls before anything is checked. Other tests cover view registration,
 * the guard against fetching without a stored instance value, and destroying the manager
 * mid-request. The last two tests cover FetchWorker::release and the link filter.
 */
#include <gtest/gtest.h>

#include "AdvertTestSupport.h"
#include "LocalHttpServer.h"
#include "editor/advert/AdManager.h"
#include "processor/ServiceTexts.h"

using namespace advert_test;
using Stall = LocalHttpServer::Stall;
using Response = LocalHttpServer::Response;

namespace
{
// Stored as the instance value before each test; every advert query and view body must carry it.
const juce::String instanceValue = "inst-42";

class AdvertFetchTest : public ::testing::Test
{
protected:
    // The advert route embeds the picture route's full address, so the manager downloads the
    // picture from this same server.
    void SetUp() override
    {
        ASSERT_TRUE (server.isListening());
        // Removes settings left by earlier runs, so the only stored instance value is the one set
        // below.
        juce::File ("~/.config").deleteRecursively();
        setInstance (instanceValue);
        server.setRoute ("/picture.png", Response::bytes (pngBytes (8, 6), "image/png"));
        server.setRoute ("/advert", Response::text (advertJson (server.url ("/picture.png"))));
    }

    static void setInstance (const juce::String& value)
    {
        ASSERT_TRUE (SettingsManager().setValue (instanceKey.decode(), value));
    }

    // Only the picture address varies between tests; the other five texts are the ones the checks
    // below expect.
    static juce::String advertJson (const juce::String& imageUrl)
    {
        return advert_test::advertJson ({ "ad-123", "Slow it all down with Murra Stallout", "Murra Stallout", imageUrl,
                                          "https://murravine.example/stallout", "Learn More" });
    }

    std::unique_ptr<AdManager> makeManager()
    {
        // Points the manager at this fixture's /advert and /view routes; tests that need another
        // server build their manager by hand.
        auto manager = std::make_unique<AdManager> (AdManager::ServiceAddresses { server.url ("/advert"), server.url ("/view") });
        // Counts reports, so a test can check that onAdLoaded fired exactly once or never.
        manager->onAdLoaded = [this] { ++loadedCalls; };
        return manager;
    }

    // Waits for the advert worker to end, then lets its result travel through
    // both posted calls and whatever they start.
    static void settleAdvert (AdManager& manager)
    {
        // A fetch that never started leaves no thread to wait on, and the test fails here.
        ASSERT_NE (manager.advertThread, nullptr);
        ASSERT_TRUE (manager.advertThread->waitForThreadToExit (patienceMs));
        ASSERT_TRUE (drainPostedCalls());

        // The picture thread exists only when the advert result started a download; its result
        // needs a second round of posted calls.
        if (manager.imageThread != nullptr)
        {
            ASSERT_TRUE (manager.imageThread->waitForThreadToExit (patienceMs));
            ASSERT_TRUE (drainPostedCalls());
        }
    }

    LocalHttpServer server;
    int loadedCalls = 0;
};
} // namespace

TEST_F (AdvertFetchTest, LoadsTheTextsAndThePictureAndReportsOnce)
{
    auto manager = makeManager();
    manager->fetchAdvertisement();

    ASSERT_NE (manager->advertThread, nullptr);
    // The thread names tell which worker ran each step.
    EXPECT_EQ (manager->advertThread->getThreadName(), "Background Web Fetcher Thread");
    // The report arrives through the message loop, so the loop must run until it comes.
    ASSERT_TRUE (pumpUntil ([this] { return loadedCalls > 0; }));
    ASSERT_NE (manager->imageThread, nullptr);
    EXPECT_EQ (manager->imageThread->getThreadName(), "Async Image Fetcher Thread");

    EXPECT_EQ (manager->adPublicId, "ad-123");
    EXPECT_EQ (manager->adCopy, "Slow it all down with Murra Stallout");
    EXPECT_EQ (manager->adCopyHighlighted, "Murra Stallout");
    EXPECT_EQ (manager->imageUrl, server.url ("/picture.png"));
    EXPECT_EQ (manager->linkUrl, "https://murravine.example/stallout");
    EXPECT_EQ (manager->linkButtonText, "Learn More");
    ASSERT_TRUE (manager->image.isValid());
    EXPECT_EQ (manager->image.getBounds(), juce::Rectangle<int> (0, 0, 8, 6));

    const auto requests = server.requestsFor ("/advert");
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    // Product first, then the instance value, and nothing else in the query.
    EXPECT_EQ (requests[0].query, "product=" + productText.decode() + "&instance=" + instanceValue);

    // Waiting until both threads end shows that no late second report follows the first.
    settleAdvert (*manager);
    EXPECT_EQ (loadedCalls, 1);
    EXPECT_FALSE (manager->advertThread->isThreadRunning());
    EXPECT_FALSE (manager->imageThread->isThreadRunning());
}

TEST_F (AdvertFetchTest, RefusedAnswersStoreNothingAndFetchNoPicture)
{
    // Each answer is refused: an empty object, an array, an empty body, a bare number, truncated
    // JSON, a valid advert under HTTP 404, and a valid advert padded one byte past
    // WebRequest::maxTextBytes.
    const Response answers[] = {
        Response::text ("{}"),
        Response::text ("[]"),
        Response::text ("[{\"ad_copy\": \"in an array\"}]"),
        Response::text (""),
        Response::text ("5"),
        Response::text ("{\"ad_copy\": "), // cut short
        Response::text (advertJson (server.url ("/picture.png")), 404),
        Response::text (advertJson (server.url ("/picture.png"))
                        .paddedRight (' ', (int) WebRequest::maxTextBytes + 1)), // a valid advert, but too long
    };

    for (const auto& answer : answers)
    {
        server.setRoute ("/advert", answer);
        // A fresh manager per answer, while loadedCalls is shared by the loop, so a report from
        // any answer keeps it above zero.
        auto manager = makeManager();
        manager->fetchAdvertisement();
        settleAdvert (*manager);

        const auto body = answer.body.toString();
        EXPECT_EQ (manager->adCopy, "") << body;
        EXPECT_EQ (manager->adPublicId, "") << body;
        EXPECT_EQ (manager->imageThread, nullptr) << body;
        EXPECT_EQ (loadedCalls, 0) << body;
    }

    // No refused answer led to a picture request.
    EXPECT_TRUE (server.requestsFor ("/picture.png").empty());
}

TEST_F (AdvertFetchTest, ANumberIsReadAsTextAndAMissingPictureStillLoads)
{
    // A number is stored as its text, absent fields stay empty, and with no picture address the
    // advert still reports loaded, without an image.
    server.setRoute ("/advert", Response::text (R"({"ad_copy": 5})"));
    auto manager = makeManager();
    manager->fetchAdvertisement();
    settleAdvert (*manager);

    EXPECT_EQ (manager->adCopy, "5");
    for (const auto* text : { &manager->adPublicId, &manager->adCopyHighlighted, &manager->imageUrl,
                              &manager->linkUrl, &manager->linkButtonText })
        EXPECT_EQ (*text, "");

    EXPECT_EQ (loadedCalls, 1);
    EXPECT_FALSE (manager->image.isValid());
}

TEST_F (AdvertFetchTest, AnUnusablePictureStillReachesOnAdLoaded)
{
    // Served as text whose bytes decode as no picture.
    server.setRoute ("/not-a-picture", Response::text ("GIF89a? no"));
    const juce::String pictures[] = {
        "http://127.0.0.1:" + juce::String (LocalHttpServer::closedPort()) + "/picture.png", // unreachable
        server.url ("/missing.png"),                                                      // 404
        server.url ("/not-a-picture"),
    };

    for (const auto& picture : pictures)
    {
        // The counter belongs to the fixture, so each picture starts from zero.
        loadedCalls = 0;
        server.setRoute ("/advert", Response::text (advertJson (picture)));
        auto manager = makeManager();
        manager->fetchAdvertisement();
        settleAdvert (*manager);

        EXPECT_EQ (loadedCalls, 1) << picture;
        EXPECT_FALSE (manager->image.isValid()) << picture;
        // A failed picture keeps the texts; only the image is left invalid.
        EXPECT_EQ (manager->adPublicId, "ad-123") << picture;
    }
}

TEST_F (AdvertFetchTest, NoStoredInstanceValueMeansNoRequest)
{
    // With an empty stored instance value, neither a fetch nor a view registration starts a
    // thread.
    setInstance ("");
    auto manager = makeManager();
    manager->fetchAdvertisement();
    EXPECT_EQ (manager->advertThread, nullptr);

    // Set by hand, so the only thing left to block view registration is the missing instance
    // value.
    manager->adPublicId = "ad-123";
    manager->registerAdView();
    EXPECT_EQ (manager->viewThread, nullptr);

    EXPECT_EQ (server.requestCount(), 0u);
}

TEST_F (AdvertFetchTest, FetchingAgainWhileTheRequestRunsDoesNothing)
{
    // The request stays open before any headers are sent, so the first fetch is still running when
    // the second call comes.
    server.setRoute ("/advert", Response::text ("{}").stalling (Stall::beforeHeaders));
    auto manager = makeManager();
    manager->fetchAdvertisement();
    // Ensures the first request has reached the server before fetching again.
    ASSERT_TRUE (server.waitForStalls (1, patienceMs));

    const auto* first = manager->advertThread.get();
    manager->fetchAdvertisement();
    EXPECT_EQ (manager->advertThread.get(), first);
    EXPECT_EQ (server.requestsFor ("/advert").size(), 1u);
}

TEST_F (AdvertFetchTest, ViewRegistrationSendsTheAdvertAndInstanceInTheBody)
{
    auto manager = makeManager();

    // The view registration needs an advert id, which only a loaded advert provides.
    manager->registerAdView(); // nothing loaded yet: no advert id
    EXPECT_EQ (manager->viewThread, nullptr);

    manager->fetchAdvertisement();
    ASSERT_TRUE (pumpUntil ([this] { return loadedCalls > 0; }));

    manager->registerAdView();
    ASSERT_NE (manager->viewThread, nullptr);
    ASSERT_TRUE (server.waitForRequests ("/view", 1, patienceMs));
    ASSERT_TRUE (manager->viewThread->waitForThreadToExit (patienceMs));
    ASSERT_TRUE (drainPostedCalls());

    const auto requests = server.requestsFor ("/view");
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].query, "");
    // The advert id and the instance value go as a form body of a POST, not in the query.
    EXPECT_EQ (requests[0].body, "ad=ad-123&instance=" + instanceValue);
    EXPECT_EQ (loadedCalls, 1);
}

TEST_F (AdvertFetchTest, AResultPostedBeforeDestructionIsDropped)
{
    // The worker has finished and posted its result, but the manager goes
    // before the message loop runs it: the second post finds no manager.
    auto manager = makeManager();
    manager->fetchAdvertisement();
    ASSERT_TRUE (manager->advertThread->waitForThreadToExit (patienceMs));
    manager.reset();

    // Three rounds give the dropped result, and anything it could have started, time to show.
    ASSERT_TRUE (drainPostedCalls (3));
    EXPECT_TRUE (server.requestsFor ("/picture.png").empty());
    EXPECT_EQ (loadedCalls, 0);
}

TEST_F (AdvertFetchTest, DestroyingTheManagerMidRequestNeitherWaitsOutNorRunsAHandler)
{
    // The four points where a request can hang: connecting or reading, for the advert and for the
    // picture.
    const struct { const char* name; const char* stalledPath; Stall stall; } cases[] = {
        { "advert request connecting", "/advert", Stall::beforeHeaders },
        { "advert request reading", "/advert", Stall::midBody },
        { "picture connecting", "/picture.png", Stall::beforeHeaders },
        { "picture reading", "/picture.png", Stall::midBody },
    };

    for (const auto& c : cases)
    {
        // A server per case, so stalls, hang-ups and request counts belong to that case alone.
        LocalHttpServer stalling;
        const auto picture = Response::bytes (pngBytes (64, 64), "image/png");
        const auto advert = Response::text (advertJson (stalling.url ("/picture.png")));
        const bool stallAdvert = juce::String (c.stalledPath) == "/advert";
        // Only the route named by the case stalls; the other answers at once.
        stalling.setRoute ("/picture.png", stallAdvert ? picture : picture.stalling (c.stall));
        stalling.setRoute ("/advert", stallAdvert ? advert.stalling (c.stall) : advert);

        int loaded = 0;
        auto manager = std::make_unique<AdManager> (AdManager::ServiceAddresses { stalling.url ("/advert"), stalling.url ("/view") });
        manager->onAdLoaded = [&loaded] { ++loaded; };
        manager->fetchAdvertisement();
        // Waiting zero milliseconds only polls. Running the loop lets the advert result start the
        // picture request in the picture cases.
        ASSERT_TRUE (pumpUntil ([&] { return stalling.waitForStalls (1, 0); })) << c.name;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        manager.reset();
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

        // One worker runs, and stopping waits up to stopTimeoutMs for it.
        // Cancelling makes it end far sooner, but only the bound is asserted.
        EXPECT_LT (elapsed, AdManager::stopTimeoutMs + 2000.0) << c.name;

        // The request was cancelled, not left running behind the window.
        EXPECT_TRUE (stalling.waitForHangUps (1, patienceMs)) << c.name;

        // After the stalls are released, a handler that still ran would count a load or open a new
        // request.
        const auto requestsBefore = stalling.requestCount();
        stalling.releaseStalls();
        ASSERT_TRUE (drainPostedCalls (3)) << c.name;
        EXPECT_EQ (loaded, 0) << c.name;
        EXPECT_EQ (stalling.requestCount(), requestsBefore) << c.name; // no picture request started late
    }
}

namespace
{
// A worker whose thread ignores the exit request until the test lets it go.
class StubbornWorker : public FetchWorker
{
public:
    // Borrows the event and the flag from the test, which must outlive the worker.
    StubbornWorker (juce::WaitableEvent& goOn, std::atomic<bool>& destroyed)
        : FetchWorker ("Stubborn Test Worker"), proceed (goOn), destroyedFlag (destroyed) {}

    ~StubbornWorker() override
    {
        // The thread is stopped before the flag is set, so a true flag means the object is gone.
        stop (-1);
        destroyedFlag = true;
    }

    void run() override
    {
        // Blocks with no time limit until the test signals the event.
        proceed.wait (-1);
        lastWords = "still here"; // touches a member after the owner has let go
    }

    juce::String lastWords;

private:
    juce::WaitableEvent& proceed;
    std::atomic<bool>& destroyedFlag;
};
} // namespace

// A worker whose thread outlasts release's 20 ms wait must stay alive until the thread ends.
TEST (FetchWorkerRelease, AWorkerThatOutlivesTheWaitIsKeptUntilItsThreadEnds)
{
    juce::WaitableEvent goOn;
    std::atomic<bool> destroyed { false };

    auto worker = std::make_shared<StubbornWorker> (goOn, destroyed);
    worker->startThread();
    // Watches the worker's lifetime without keeping it alive.
    std::weak_ptr<StubbornWorker> watch = worker;

    // Hands over the only owning pointer, so the worker now lives only as long as release keeps
    // it.
    FetchWorker::release (std::move (worker), 20);
    EXPECT_FALSE (destroyed.load()); // its thread still runs

    // Waiting for the kept workers is bounded, and never deletes one whose
    // thread still runs.
    EXPECT_FALSE (FetchWorker::waitForReleasedWorkers (20));
    EXPECT_FALSE (destroyed.load());
    EXPECT_FALSE (watch.expired());

    // Lets run return, so the kept worker can be waited out and destroyed.
    goOn.signal();
    EXPECT_TRUE (FetchWorker::waitForReleasedWorkers (patienceMs));
    EXPECT_TRUE (destroyed.load());
    EXPECT_TRUE (watch.expired());
}

TEST (AdvertLink, OnlyPlainHttpAndHttpsAddressesMayBeOpened)
{
    // Only http and https with a host may be opened. The scheme may be in any case, and a user,
    // port, query and fragment are allowed. Spaces, quotes, shell characters, backslashes,
    // newlines and angle brackets are refused.
    const struct { const char* link; bool openable; } cases[] = {
        { "https://murravine.example/stallout", true },
        { "http://murravine.example", true },
        { "HTTPS://murravine.example/a?b=c&d=%20e#top", true },
        { "https://user@murravine.example:8443/x", true },
        { "", false },
        { "murravine.example/stallout", false },
        { "ftp://murravine.example/file", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https://", false },
        { "https:///path-only", false },
        { "https://:443/", false },
        { "https:murravine.example", false },
        { " https://murravine.example", false },
        { "https://murravine.example/a b", false },
        { "https://murravine.example/\"; rm -rf ~; \"", false },
        { "https://murravine.example/$(id)", false },
        { "https://murravine.example/`id`", false },
        { "https://murravine.example/\\x", false },
        { "https://murravine.example/\nx", false },
        { "https://murravine.example/<script>", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AdManager::isOpenableLink (c.link), c.openable) << c.link;

    // A non-ASCII character in the path is refused too.
    EXPECT_FALSE (AdManager::isOpenableLink (juce::String::fromUTF8 ("https://murravine.example/caf\xc3\xa9")));
}
