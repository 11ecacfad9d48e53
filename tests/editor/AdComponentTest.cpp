// The advert overlay on its own: where its buttons go with and without a
// link, the text line with its bold part, what a close click and a link
// click do, and how it looks over the splash.
#include "AdvertTestSupport.h"
#include "LocalAdvertService.h"

#include "editor/SplashComponent.h"
#include "editor/advert/AdComponent.h"

namespace
{
using namespace windowtest;
using Response = LocalHttpServer::Response;

// The default advert's link: an https address, which the overlay offers as a link.
const juce::String httpsLink = "https://murravine.example/stallout";
// The picture's card colour, which the render checks sample to find the picture.
const juce::Colour pictureGround (0xFF161C23);

// The advert's picture: a dark card with a gold curve winding down to a stop.
juce::Image advertPicture()
{
    // The picture is 300 x 150, the size of the picture area checked in the render test.
    juce::Image picture (juce::Image::ARGB, 300, 150, true);
    juce::Graphics g (picture);
    g.setColour (pictureGround);
    g.fillRoundedRectangle (picture.getBounds().toFloat(), 6.0f);

    juce::Path curve;
    curve.startNewSubPath (24.0f, 34.0f);
    curve.cubicTo (110.0f, 34.0f, 170.0f, 120.0f, 276.0f, 118.0f);
    g.setColour (juce::Colour (0xFFF2B708));
    g.strokePath (curve, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return picture;
}

// The defaults give a copy that contains its highlighted part, an https link and a link text; each
// helper changes only the fields a test varies.
struct Advert
{
    juce::String copy = "Get 30% off Murra Stallout this week";
    juce::String highlighted = "30% off";
    juce::String linkUrl = httpsLink;
    juce::String linkText = "Learn More";
};

// The default link text keeps the text non-empty, so a call that passes only a link varies just
// the address.
Advert withLink (const juce::String& url, const juce::String& text = "Learn More")
{
    Advert advert;
    advert.linkUrl = url;
    advert.linkText = text;
    return advert;
}

Advert withCopy (const juce::String& copy, const juce::String& highlighted)
{
    Advert advert;
    advert.copy = copy;
    advert.highlighted = highlighted;
    return advert;
}

class AdComponentTest : public LocalAdvertServiceTest
{
protected:
    void SetUp() override
    {
        LocalAdvertServiceTest::SetUp();
        // The picture is served as PNG under a fixed path, so every advert's picture address
        // points at the local server.
        server.setRoute ("/picture.png", Response::bytes (advert_test::encodedPicture (juce::PNGImageFormat(), advertPicture()), "image/png"));
    }

    juce::String json (const Advert& advert) const
    {
        // The id "ad-9" is what the close test later expects in the body of the view request.
        return advert_test::advertJson ({ "ad-9", advert.copy, advert.highlighted, server.url ("/picture.png"),
                                          advert.linkUrl, advert.linkText });
    }

    // An overlay placed as its owner places it, its advert handed over as
    // the service's answer and its picture fetched from the local server.
    std::unique_ptr<AdComponent> loadedOverlay (const Advert& advert)
    {
        auto overlay = std::make_unique<AdComponent>();
        // Every position checked in these tests is for this 742 x 446 area.
        overlay->setBounds (0, 0, 742, 446);
        overlay->onAdShown = [this] { ++shownCalls; };
        overlay->onClose = [this] { ++closeCalls; };
        // openInBrowser is replaced, so a link click is recorded as text instead of opening a
        // browser.
        overlay->openInBrowser = [this] (const juce::URL& link) { opened.add (link.toString (true)); };

        // The answer goes straight to the advert manager. The picture is fetched separately, so
        // pumpUntil runs posted work until adShown is set; the overlay is returned even if that
        // wait fails.
        overlay->adManager->handleAdvertisementJson (json (advert));
        EXPECT_TRUE (advert_test::pumpUntil ([&] { return overlay->adShown; }));
        return overlay;
    }

    // The overlay as a user sees it: over the splash picture.
    static juce::Image renderOverSplash (AdComponent& overlay)
    {
        // The splash is given the overlay's bounds and the overlay's snapshot is drawn at its
        // origin, so the overlay's transparent parts show the splash.
        SplashComponent splash;
        splash.setBounds (overlay.getBounds());
        auto picture = snapshot (splash);
        juce::Graphics g (picture);
        g.drawImageAt (snapshot (overlay), 0, 0);
        return picture;
    }

    int shownCalls = 0;
    int closeCalls = 0;
    juce::StringArray opened;
};

// The sum of how dark the pixels in the area are.
double inkIn (const juce::Image& picture, juce::Rectangle<int> area)
{
    double ink = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ink += 1.0 - picture.getPixelAt (x, y).getBrightness();

    return ink;
}

// The box around every clearly dark pixel of the area.
juce::Rectangle<int> darkInk (const juce::Image& picture, juce::Rectangle<int> area)
{
    juce::Rectangle<int> box;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (picture.getPixelAt (x, y).getBrightness() < 0.5f)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

    return box;
}

int countWhite (const juce::Image& picture, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += picture.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;

    return count;
}

TEST_F (AdComponentTest, DrawsNothingAndOffersNoButtonUntilTheAdvertHasLoaded)
{
    AdComponent overlay;
    overlay.setBounds (0, 0, 742, 446);

    EXPECT_FALSE (overlay.adShown);
    EXPECT_FALSE (overlay.isVisible()) << "its owner shows it";
    // None of the three buttons shows before an advert has loaded.
    for (auto* button : { overlay.closeButton.get(), overlay.closeButtonSmall.get(), overlay.adLinkButton.get() })
        EXPECT_FALSE (button->isVisible()) << button->getName();

    const auto picture = snapshot (overlay);
    // Every fifth pixel, across the whole area, must be fully transparent.
    for (int y = 0; y < picture.getHeight(); y += 5)
        for (int x = 0; x < picture.getWidth(); x += 5)
            ASSERT_EQ (picture.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

TEST_F (AdComponentTest, ButtonsFollowTheLink)
{
    // Both layouts centre near x 371: the wide button spans 265 to 476, and the pair spans 236 to
    // 505 with a 15-pixel gap. All the buttons share the row at y 390.
    const juce::Rectangle<int> wide { 265, 390, 211, 26 };
    const juce::Rectangle<int> narrowClose { 236, 390, 127, 26 };
    const juce::Rectangle<int> link { 378, 390, 127, 26 };

    const struct
    {
        const char* linkUrl;
        const char* linkText;
        bool offersLink;
    } cases[] = {
        { "https://murravine.example/stallout", "Learn More", true },
        { "http://murravine.example", "Visit", true },
        { "https://murravine.example/stallout", "", false },
        { "", "Learn More", false },
        { "javascript:alert(1)", "Learn More", false },
        { "file:///etc/passwd", "Learn More", false },
        { "/usr/bin/xterm", "Learn More", false },
        { "steam://run/12345", "Learn More", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.linkUrl) + " / " + c.linkText);
        // The counter is reset so each case must call onAdShown exactly once.
        shownCalls = 0;
        auto overlay = loadedOverlay (withLink (c.linkUrl, c.linkText));

        EXPECT_EQ (shownCalls, 1);
        EXPECT_EQ (overlay->offersLink(), c.offersLink);
        // Exactly one of the two close buttons is visible in each case.
        EXPECT_EQ (overlay->closeButton->isVisible(), ! c.offersLink);
        EXPECT_EQ (overlay->closeButtonSmall->isVisible(), c.offersLink);
        EXPECT_EQ (overlay->adLinkButton->isVisible(), c.offersLink);

        if (c.offersLink)
        {
            EXPECT_EQ (overlay->closeButtonSmall->getBounds(), narrowClose);
            EXPECT_EQ (overlay->adLinkButton->getBounds(), link);
            EXPECT_EQ (overlay->adLinkButton->getText(), c.linkText);
            EXPECT_EQ (overlay->closeButtonSmall->getText(), "Close");
        }
        else
        {
            EXPECT_EQ (overlay->closeButton->getBounds(), wide);
            EXPECT_EQ (overlay->closeButton->getText(), "Close");
        }
    }
}

TEST_F (AdComponentTest, TextIsSplitAroundTheFirstOccurrenceOfTheHighlightedPart)
{
    const struct
    {
        const char* copy;
        const char* highlighted;
        const char* before;
        const char* bold;
        const char* after;
    } cases[] = {
        { "Get 30% off Murra Stallout", "30% off", "Get ", "30% off", " Murra Stallout" },
        { "Murra Stallout is here", "Murra Stallout", "", "Murra Stallout", " is here" },
        { "Try Murra Stallout", "Murra Stallout", "Try ", "Murra Stallout", "" },
        { "All of it bold", "All of it bold", "", "All of it bold", "" },
        { "Plain copy", "", "", "", "Plain copy" },
        { "stall, Stall, stall", "Stall", "stall, ", "Stall", ", stall" }, // case counts
        { "off and off again", "off", "", "off", " and off again" },       // the first one
        { "", "", "", "", "" },
        // Not in the copy: the copy stays whole, nothing is bold.
        { "Get 30% off Murra Stallout", "50% off", "", "", "Get 30% off Murra Stallout" },
        { "Short", "Much longer than the copy", "", "", "Short" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.copy) + " / " + c.highlighted);
        // splitCopy is static, so these cases need no loaded overlay.
        const auto parts = AdComponent::splitCopy (c.copy, c.highlighted);
        EXPECT_EQ (parts.before, c.before);
        EXPECT_EQ (parts.highlighted, c.bold);
        EXPECT_EQ (parts.after, c.after);
    }
}

TEST_F (AdComponentTest, TheHighlightedPartIsBoldInsideOneCentredLine)
{
    // The same word in both faces, so their ink can be compared.
    auto overlay = loadedOverlay (withCopy ("Stallout Stallout", "Stallout"));
    const auto picture = renderOverSplash (*overlay);
    savePng (picture, "advert-bold-split");

    const auto runs = overlay->textLine();
    const auto& [before, bold, after] = runs;
    EXPECT_EQ (before.text, "");
    // An empty before run has zero width, so the bold run starts the line.
    EXPECT_EQ (before.area.getWidth(), 0);
    EXPECT_TRUE (bold.bold);
    EXPECT_EQ (after.text, " Stallout");
    EXPECT_FALSE (after.bold);

    // The runs follow one another at y 130, 23 high, and the line is centred.
    for (const auto& run : runs)
    {
        EXPECT_EQ (run.area.getY(), 130);
        EXPECT_EQ (run.area.getHeight(), 23);
    }
    // The runs abut, with no gap between bold and regular.
    EXPECT_EQ (after.area.getX(), bold.area.getRight());
    const int lineWidth = bold.area.getWidth() + after.area.getWidth();
    EXPECT_EQ (bold.area.getX(), (742 - lineWidth) / 2);

    // The bold word carries clearly more ink than the regular one.
    const double boldInk = inkIn (picture, bold.area);
    const double regularInk = inkIn (picture, after.area);
    // Both runs hold the same letters, so extra ink can come only from the bold face. The regular
    // run must also carry some ink at all, or the ratio would prove nothing.
    EXPECT_GT (regularInk, 50.0) << "the regular word is drawn";
    EXPECT_GT (boldInk, 1.2 * regularInk);

    // What is drawn lies in the line's band and is centred in the window.
    const auto ink = darkInk (picture, { 0, 120, 742, 50 });
    EXPECT_GE (ink.getY(), 128);
    EXPECT_LE (ink.getBottom(), 156);
    EXPECT_NEAR (ink.getX(), 742 - ink.getRight(), 4);
    EXPECT_GE (ink.getX(), bold.area.getX() - 1);
    EXPECT_LE (ink.getRight(), after.area.getRight() + 1);
}

TEST_F (AdComponentTest, PanelTextPictureAndButtonsAsTheUserSeesThem)
{
    // The same look is checked for both button layouts.
    for (const bool linked : { true, false })
    {
        SCOPED_TRACE (linked ? "with link" : "without link");
        auto overlay = loadedOverlay (withLink (linked ? httpsLink : juce::String()));
        const auto picture = renderOverSplash (*overlay);
        savePng (picture, linked ? "advert-overlay-with-link" : "advert-overlay-without-link");

        // The panel's gold edge along its top, and its white face.
        EXPECT_TRUE (colourNear (picture.getPixelAt (371, 7), juce::Colour (0xFFFFC108), 40));
        EXPECT_TRUE (colourNear (picture.getPixelAt (371, 165), juce::Colours::white, 3));

        // The logo mark at (150, 40), 71 x 71, and its lettering centred at y 60.
        EXPECT_TRUE (colourNear (picture.getPixelAt (155, 75), juce::Colour (0xFFFFC108), 3));
        // The lettering is found as the box of its dark pixels, which must be centred on x 371.
        const auto lettering = darkInk (picture, { 230, 55, 300, 40 });
        EXPECT_NEAR (lettering.getCentreX(), 371, 3);

        // The advert's picture: 300 x 150, centred 34 below the middle.
        const auto pictureArea = juce::Rectangle<int> (221, 182, 300, 150);
        // Both samples lie 10 pixels inside the card, clear of its rounded corners.
        EXPECT_TRUE (colourNear (picture.getPixelAt (pictureArea.getX() + 10, pictureArea.getCentreY()), pictureGround, 3));
        EXPECT_TRUE (colourNear (picture.getPixelAt (pictureArea.getRight() - 10, pictureArea.getY() + 10), pictureGround, 3));

        // Every part of the text line is drawn in black.
        for (const auto& run : overlay->textLine())
            if (run.text.isNotEmpty())
                EXPECT_FALSE (darkInk (picture, run.area).isEmpty()) << run.text;

        // Black close buttons and the gold link button, each with white text.
        const auto expectButton = [&picture] (SvgButton& button, juce::Colour face)
        {
            const auto b = button.getBounds();
            // The face is sampled 4 pixels inside the left edge. More than ten white pixels inside
            // the border show that the label is drawn.
            EXPECT_TRUE (colourNear (picture.getPixelAt (b.getX() + 4, b.getCentreY()), face, 3)) << button.getName();
            EXPECT_GT (countWhite (picture, b.reduced (4)), 10) << button.getName() << " shows its text";
        };

        if (linked)
        {
            expectButton (*overlay->closeButtonSmall, juce::Colours::black);
            expectButton (*overlay->adLinkButton, juce::Colour (0xFFF2B708));
        }
        else
        {
            expectButton (*overlay->closeButton, juce::Colours::black);
        }
    }
}

TEST_F (AdComponentTest, EachCloseRegistersOneViewAndTellsTheOwner)
{
    for (const bool linked : { false, true })
    {
        SCOPED_TRACE (linked ? "narrow close button" : "wide close button");
        closeCalls = 0;
        // Views are counted before each case, so each loop compares against its own start.
        const auto viewsBefore = server.requestsFor ("/view").size();

        auto overlay = loadedOverlay (withLink (linked ? httpsLink : juce::String()));
        auto& close = linked ? *overlay->closeButtonSmall : *overlay->closeButton;
        ASSERT_TRUE (close.isVisible());

        // The view is registered by a background request, so pumpUntil polls the server until the
        // request arrives.
        close.triggerClick();
        ASSERT_TRUE (advert_test::pumpUntil ([&] { return server.waitForRequests ("/view", viewsBefore + 1, 0); }));
        EXPECT_EQ (closeCalls, 1);
        EXPECT_FALSE (overlay->adShown);

        const auto views = server.requestsFor ("/view");
        EXPECT_EQ (views.back().method, "POST");
        // The body carries the advert's id and this instance's value in form encoding.
        EXPECT_EQ (views.back().body, "ad=ad-9&instance=" + instanceValue);

        // Its owner hides it at its next tick; a click before that closes nothing.
        const auto* registration = overlay->adManager->viewThread.get();
        close.triggerClick();
        ASSERT_TRUE (advert_test::drainPostedCalls());
        EXPECT_EQ (overlay->adManager->viewThread.get(), registration);
        // The registration thread is waited out before the views are counted again, so any late
        // request would be seen.
        ASSERT_TRUE (registration->waitForThreadToExit (advert_test::patienceMs));
        EXPECT_EQ (server.requestsFor ("/view").size(), viewsBefore + 1);
        EXPECT_EQ (closeCalls, 1);
        EXPECT_TRUE (opened.isEmpty());
    }
}

TEST_F (AdComponentTest, TheLinkButtonOpensOnlyHttpAddressesAndKeepsTheAdvert)
{
    auto overlay = loadedOverlay (Advert());
    overlay->adLinkButton->triggerClick();
    // drainPostedCalls runs the posted work, so the click's call to open the browser has happened
    // before the checks.
    ASSERT_TRUE (advert_test::drainPostedCalls());

    EXPECT_EQ (opened, juce::StringArray (httpsLink));
    // A link click keeps the advert shown, and neither closes it nor registers a view.
    EXPECT_TRUE (overlay->adShown);
    EXPECT_EQ (closeCalls, 0);
    EXPECT_TRUE (server.requestsFor ("/view").empty());

    // Any other kind of address is never handed to the browser, even when
    // the (hidden) link button is clicked.
    for (const auto* link : { "javascript:alert(1)", "file:///etc/passwd", "/usr/bin/xterm", "steam://run/12345",
                              "ftp://murravine.example/x", "https://murravine.example/$(id)" })
    {
        SCOPED_TRACE (link);
        opened.clear();
        // Only the address differs from the default advert; the last case is https and is still
        // refused.
        auto refused = loadedOverlay (withLink (link));
        EXPECT_FALSE (refused->adLinkButton->isVisible());

        refused->adLinkButton->triggerClick();
        ASSERT_TRUE (advert_test::drainPostedCalls());
        EXPECT_TRUE (opened.isEmpty());
    }
}
} // namespace
