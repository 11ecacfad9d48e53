// The advert in the whole window, against a local advert service: the window
// asks for the advert, downloads its picture, shows the overlay over the
// splash once both have arrived, and returns to the main screen when the
// advert is closed.
#include "AdvertTestSupport.h"
#include "LocalAdvertService.h"
#include "WidgetTestSupport.h"

#include "editor/SplashComponent.h"
#include "editor/advert/AdComponent.h"

namespace
{
using namespace windowtest;
using Response = LocalHttpServer::Response;
using Stall = LocalHttpServer::Stall;

// Checked at one pixel of the snapshot to show the downloaded picture is drawn.
const juce::Colour pictureColour (0xFF2A6F97);

class AdvertWindowTest : public LocalAdvertServiceTest
{
protected:
    // Serves an advert whose picture lives on the same local server; each test chooses how the
    // picture is served.
    void SetUp() override
    {
        LocalAdvertServiceTest::SetUp();
        const auto advert = advert_test::advertJson ({ "ad-window", "Meet Murra Stallout, the tape stop", "Murra Stallout",
                                                        server.url ("/picture.png"), "https://murravine.example/stallout",
                                                        "Learn More" });
        server.setRoute ("/advert", Response::text (advert));
    }

    // A 280 by 140 picture in one colour, held back at the chosen point of the response.
    void servePicture (Stall stall)
    {
        const auto picture = Response::bytes (advert_test::pngBytes (280, 140, pictureColour), "image/png");
        server.setRoute ("/picture.png", picture.stalling (stall));
    }

    // The overlay's visibility stands for the advert being shown.
    static bool advertShows (EditorHarness& h) { return h.interface().adComponent->isVisible(); }
};

TEST_F (AdvertWindowTest, AdvertShowsOverTheSplashOnceLoadedAndCloseReturnsToTheMainScreen)
{
    // Held before the headers, so the state with the description loaded and the picture pending
    // can be checked.
    servePicture (Stall::beforeHeaders);
    EditorHarness h;
    ScopedOnDesktop onScreen (*h.editor);
    auto& ui = h.interface();
    // No link is clicked in this test, so any attempt to open the browser fails it.
    ui.adComponent->openInBrowser = [] (const juce::URL&) { ADD_FAILURE() << "no link was clicked"; };
    ASSERT_TRUE (h.skipStartUp());

    // The description has arrived and the picture is on its way: nothing
    // shows yet.
    ASSERT_TRUE (advert_test::pumpUntil ([&] { return server.waitForStalls (1, 0); }));
    const auto adverts = server.requestsFor ("/advert");
    ASSERT_EQ (adverts.size(), 1u);
    EXPECT_EQ (adverts[0].query, "product=" + productText.decode() + "&instance=" + instanceValue);
    EXPECT_FALSE (advertShows (h));
    EXPECT_TRUE (h.showsMainScreen());
    EXPECT_FALSE (h.processor.isAdVisible.load());

    // Lets the picture through; the overlay should appear once it has loaded.
    server.releaseStalls();
    ASSERT_TRUE (pumpUntil ([&] { return advertShows (h); }, advert_test::patienceMs));

    EXPECT_TRUE (h.processor.isAdVisible.load());
    EXPECT_TRUE (ui.splashComponent->isVisible());
    EXPECT_FALSE (h.showsMainScreen());
    EXPECT_EQ (ui.getIndexOfChildComponent (ui.adComponent.get()),
               ui.getIndexOfChildComponent (ui.splashComponent.get()) + 1)
        << "the overlay lies directly above the splash";
    // The overlay covers the whole editor.
    EXPECT_EQ (ui.adComponent->getBounds(), juce::Rectangle<int> (0, 0, 742, 446));

    const auto picture = snapshot (*h.editor);
    savePng (picture, "advert-window");
    // This point lies inside the picture, in the middle of the panel.
    EXPECT_TRUE (colourNear (picture.getPixelAt (371, 257), pictureColour, 3)) << "the downloaded picture";
    EXPECT_TRUE (colourNear (picture.getPixelAt (40, 200), juce::Colours::white, 12)) << "the splash beside the panel";

    // A real click on "Close".
    auto& close = *ui.adComponent->closeButtonSmall;
    ASSERT_TRUE (close.isShowing());
    EXPECT_EQ (close.getText(), "Close");
    widget_test::PeerMouse mouse (*h.editor);
    mouse.clickCentreOf (close);

    // Closing the advert registers one view, as a POST to /view.
    ASSERT_TRUE (advert_test::pumpUntil ([&] { return server.waitForRequests ("/view", 1, 0); }));
    ASSERT_TRUE (pumpUntil ([&] { return h.showsMainScreen(); }, advert_test::patienceMs));
    EXPECT_FALSE (advertShows (h));
    EXPECT_FALSE (ui.splashComponent->isVisible());
    EXPECT_FALSE (h.processor.isAdVisible.load());

    const auto views = server.requestsFor ("/view");
    ASSERT_EQ (views.size(), 1u);
    EXPECT_EQ (views[0].body, "ad=ad-window&instance=" + instanceValue);
    EXPECT_EQ (server.requestsFor ("/advert").size(), 1u) << "one advert request per window";
}

TEST_F (AdvertWindowTest, OverlayCallbacksAfterTheWindowClosedDoNothing)
{
    servePicture (Stall::none);
    EditorHarness h;
    ASSERT_TRUE (h.skipStartUp());
    ASSERT_TRUE (pumpUntil ([&] { return advertShows (h); }, advert_test::patienceMs));

    // Copies the overlay's callbacks before the window closes, to call them afterwards.
    const auto onClose = h.interface().adComponent->onClose;
    const auto onAdShown = h.interface().adComponent->onAdShown;
    h.close();

    // Set the opposite way from what each callback would write, so any effect would show.
    h.processor.isAdVisible = true;
    onClose();
    EXPECT_TRUE (h.processor.isAdVisible.load());

    h.processor.isAdVisible = false;
    onAdShown();
    EXPECT_FALSE (h.processor.isAdVisible.load());
}

TEST_F (AdvertWindowTest, WindowClosedWhileThePictureDownloadsShowsNoAdvertLater)
{
    // Held mid-body, so the window closes while the picture is being read.
    servePicture (Stall::midBody);
    EditorHarness h;
    ASSERT_TRUE (advert_test::pumpUntil ([&] { return server.waitForStalls (1, 0); }));

    h.close();
    // Closing the window hangs up on the download instead of waiting for it.
    EXPECT_TRUE (server.waitForHangUps (1, advert_test::patienceMs)) << "the download was cancelled";

    server.releaseStalls();
    // After the held bytes are released, no posted call may show the advert or register a view.
    ASSERT_TRUE (advert_test::drainPostedCalls (3));
    EXPECT_FALSE (h.processor.isAdVisible.load());
    EXPECT_TRUE (server.requestsFor ("/view").empty());
}
} // namespace
