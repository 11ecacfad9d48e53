#pragma once

// A window test whose advert code talks to a local advert service: every
// AdManager made during the test sends its requests to `server`, and the
// settings hold the instance value the requests carry.
#include "LocalHttpServer.h"
#include "WindowTestSupport.h"

#include "editor/advert/AdManager.h"
#include "processor/ServiceTexts.h"

class LocalAdvertServiceTest : public windowtest::FreshUserFilesTest
{
protected:
    void SetUp() override
    {
        FreshUserFilesTest::SetUp();
        ASSERT_TRUE (server.isListening());
        ASSERT_TRUE (SettingsManager().setValue (instanceKey.decode(), instanceValue));
    }

    static inline const juce::String instanceValue = "inst-local";

    LocalHttpServer server;
    AdManager::ScopedServiceOverride services { { server.url ("/advert"), server.url ("/view") } };
};
