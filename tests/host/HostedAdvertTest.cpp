// The built VST3 bundle's advert request, made through a proxy on 127.0.0.1
// (the advert service's address itself is never reached): a request that
// is stuck for longer than the window waits for it does not leave a thread
// of the plug-in running once the host has deleted the last instance and
// unloaded the module.
#include "HostedPlugin.h"
#include "HeldSelect.h"
#include "editor/LocalHttpServer.h"
#include "support/MessageLoop.h"

#include "editor/advert/AdManager.h"
#include "processor/ServiceTexts.h"
#include "processor/state/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

namespace
{
using namespace hosted;

constexpr int patienceMs = 20000;

std::set<int> threadsOfThisProcess()
{
    std::set<int> ids;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
        ids.insert (entry.getFile().getFileName().getIntValue());

    return ids;
}

juce::String describe (const std::set<int>& ids)
{
    juce::StringArray text;

    for (auto id : ids)
        text.add (juce::String (id) + " "
                  + juce::File ("/proc/self/task/" + juce::String (id) + "/comm").loadFileAsString().trim());

    return text.joinIntoString (", ");
}

std::set<int> notIn (const std::set<int>& ids, const std::set<int>& known)
{
    std::set<int> extra;

    for (auto id : ids)
        if (known.count (id) == 0)
            extra.insert (id);

    return extra;
}

std::set<int> stillRunning (const std::set<int>& ids)
{
    return notIn (ids, notIn (ids, threadsOfThisProcess()));
}

// A thread that has finished its work leaves the process a moment later.
std::set<int> runningAfterAMoment (const std::set<int>& ids)
{
    for (int i = 0; i < 100 && ! stillRunning (ids).empty(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    return stillRunning (ids);
}

// Points the framework's HTTP client at a proxy for as long as it lives.
class ScopedProxy
{
public:
    explicit ScopedProxy (const juce::String& address)
    {
        for (auto* name : names)
            ::setenv (name, address.toRawUTF8(), 1);
    }

    ~ScopedProxy()
    {
        for (auto* name : names)
            ::unsetenv (name);
    }

private:
    static constexpr const char* names[] = { "https_proxy", "HTTPS_PROXY", "http_proxy" };
};

// Holds the threads that wait for the server at `port` until it goes.
class ScopedHold
{
public:
    explicit ScopedHold (int port) { held_select::holdConnectionsTo (port); }
    ~ScopedHold() { held_select::release(); }
};

class HostedAdvert : public HostedStallout
{
protected:
    void SetUp() override
    {
        (void) SettingsManager::fileOptions().getDefaultFile().deleteFile();
        ASSERT_TRUE (SettingsManager().setValue (instanceKey.decode(), "inst-7"));
        HostedStallout::SetUp();
    }

    void TearDown() override
    {
        HostedStallout::TearDown();
        (void) SettingsManager::fileOptions().getDefaultFile().deleteFile();
    }
};

TEST_F (HostedAdvert, AStuckRequestEndsBeforeTheLastInstanceIsGone)
{
    LocalHttpServer proxy;
    ASSERT_TRUE (proxy.isListening());

    // The proxy is asked for a tunnel to the advert service, and never answers.
    const juce::URL service (AdManager::productionAddresses().advert);
    const auto tunnel = service.getDomain() + ":443";
    proxy.setRoute (tunnel, LocalHttpServer::Response::text ("").stalling (LocalHttpServer::Stall::beforeHeaders));

    const ScopedProxy scopedProxy (proxy.url (""));
    const ScopedHold hold (proxy.getPort());

    const auto before = threadsOfThisProcess();

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (runMessagesUntil ([&] { return ! held_select::heldThreads().empty(); }, patienceMs))
        << "the advert request never reached the proxy";

    // Closing the window cancels the request and waits for it in vain: the
    // worker's thread is held in select() and outlives the wait.
    editor.reset();
    const auto stuck = held_select::heldThreads();
    ASSERT_EQ (stillRunning (stuck), stuck);

    // The request comes loose a while after the host has begun to delete the
    // last instance (well within the wait for it, and well after the moment
    // given to a finished thread below).
    std::atomic<bool> deleting { false };
    std::thread loosen ([&]
    {
        while (! deleting)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        std::this_thread::sleep_for (std::chrono::seconds (3));
        held_select::release();
    });

    deleting = true;
    plugin->releaseResources();
    plugin.reset();

    const auto left = runningAfterAMoment (stuck);
    EXPECT_TRUE (left.empty()) << "the stuck worker outlived the last instance: " << describe (left);

    loosen.join();

    // The host unloads the module (JUCE's hosting does it at shutdown):
    // nothing started since the window opened runs any more.
    juce::DeletedAtShutdown::deleteAll();
    const auto afterUnload = runningAfterAMoment (notIn (threadsOfThisProcess(), before));
    EXPECT_TRUE (afterUnload.empty()) << describe (afterUnload);
}
} // namespace
