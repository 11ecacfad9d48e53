// The licence agreement dialog: layout, viewer, the Ok button, scale and
// that it stays open until its owner closes it.
#include "DialogTestSupport.h"

#include <gtest/gtest.h>

using namespace widget_test;

namespace
{
// TearDown dereferences dialog, so every test must call open() first.
class CopyrightDialogFixture : public ::testing::Test
{
protected:
    void open (float scale = 1.0f)
    {
        dialog = makeDialog<MRCopyrightDialog>();
        // The callback only counts requests. This lets a test see that the dialog asked to close
        // while nothing actually closes it.
        dialog->onClose = [this] { ++closeRequests; };
        openDialog (*dialog, scale, false);
        pumpMessages();
    }

    void TearDown() override
    {
        PeerMouse (*dialog).moveAway();
        dialog.reset();
        pumpMessages();
    }

    std::unique_ptr<MRCopyrightDialog> dialog;
    // This is never reset, so a second open() in the same test keeps adding to the earlier count.
    int closeRequests = 0;
};
} // namespace

TEST_F (CopyrightDialogFixture, LayoutViewerAboveACentredOkButton)
{
    open();
    const auto h = dialog->getHeight();

    EXPECT_EQ (dialog->getWidth(), 500);
    // The viewer is inset 35 pixels on each side of the 500-wide dialog, since 35 + 410 + 35 =
    // 500.
    EXPECT_EQ (dialog->licenceViewer.getBounds(), juce::Rectangle<int> (35, 90, 410, 150));

    auto* ok = dialog->getOkButton();
    ASSERT_NE (ok, nullptr);
    // The Ok button is centred. (500 - 211) / 2 = 144.5, which truncates to 144. Its top sits 41
    // pixels above the dialog's bottom, and 211 by 26 is the size the button-picture test at the
    // end of the save-preset tests checks.
    EXPECT_EQ (ok->getBounds(), juce::Rectangle<int> (144, h - 41, 211, 26));
    EXPECT_EQ (ok->getText(), "Ok");
    EXPECT_FALSE (ok->drawsThroughImage);
    EXPECT_GT (ok->getY(), dialog->licenceViewer.getBottom()); // the framework's height leaves room for both

    const auto image = snapshot (*dialog);
    savePng (image, "copyright_dialog");
    savePng (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.5f), "copyright_dialog_x1.5");

    // A black button with white text, on the white dialog.
    EXPECT_TRUE (coloursClose (image.getPixelAt (150, h - 28), juce::Colours::black));
    // The count uses isInk (false) inside the black button, matching its white text. The title
    // check below uses isInk (true) for the black title.
    EXPECT_GT (countPixels (image, ok->getBounds(), isInk (false)), 10);
    // y = h - 8 lies below the button, whose bottom is h - 41 + 26 = h - 15, so this pixel samples
    // the dialog's own background.
    EXPECT_TRUE (coloursClose (image.getPixelAt (250, h - 8), juce::Colours::white));
    // The title in black above the viewer.
    EXPECT_GT (countPixels (image, { 0, 30, 500, 55 }, isInk (true)), 50);
}

TEST_F (CopyrightDialogFixture, ViewerShowsTheAgreementReadOnlyFromTheFirstLine)
{
    open();
    auto& viewer = dialog->licenceViewer;
    // The text comes from the static getter, so the viewer's content is checked against what the
    // dialog itself supplies.
    const auto licence = MRCopyrightDialog::getLicenceText();

    ASSERT_TRUE (licence.isNotEmpty());
    EXPECT_TRUE (licence.contains ("\r\n"));
    // Every character must be 7-bit ASCII, and every line feed must follow a carriage return,
    // which means CRLF endings throughout. The i > 0 check keeps a line feed at index 0 from
    // reading before the string.
    for (int i = 0; i < licence.length(); ++i)
    {
        ASSERT_LT ((int) licence[i], 128) << "at " << i;
        if (licence[i] == '\n')
            ASSERT_TRUE (i > 0 && licence[i - 1] == '\r') << "bare line feed at " << i;
    }
    EXPECT_EQ (viewer.getDocument().getAllContent(), licence);
    EXPECT_EQ (viewer.getFirstLineOnScreen(), 0);
    EXPECT_TRUE (viewer.isReadOnly());
    EXPECT_FLOAT_EQ (viewer.getFont().getHeight(), 14.0f);
    EXPECT_TRUE (viewer.getFont().getTypefaceName().startsWith ("Sofia Sans")) << viewer.getFont().getTypefaceName();
    EXPECT_EQ (viewer.findColour (juce::CodeEditorComponent::backgroundColourId), juce::Colour (0xFFFFFFFF));

    // Typing into the read-only viewer must leave the document exactly as it was.
    viewer.insertTextAtCaret ("typed");
    EXPECT_EQ (viewer.getDocument().getAllContent(), licence);

    // The agreement is longer than the viewer: a 10-pixel vertical scroll bar shows.
    bool sawScrollBar = false;
    // Only the viewer's direct children are searched. Only visible vertical bars count, and each
    // one found must be 10 pixels wide.
    for (auto* child : viewer.getChildren())
        if (auto* bar = dynamic_cast<juce::ScrollBar*> (child); bar != nullptr && bar->isVisible() && bar->isVertical())
        {
            sawScrollBar = true;
            EXPECT_EQ (bar->getWidth(), 10);
        }
    EXPECT_TRUE (sawScrollBar);

    // No line-number gutter: the text starts at the viewer's left edge.
    const auto image = snapshot (viewer);
    // The rightmost 12 pixels are trimmed so the 10-pixel scroll bar is not counted as ink. The
    // leftmost ink must then lie within 10 pixels of the left edge.
    const auto ink = boundsOfPixels (image, image.getBounds().withTrimmedRight (12), isInk (true));
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_LT (ink.getX(), 10);
}

TEST_F (CopyrightDialogFixture, ModalOnTopAndOnlyItsOwnerClosesIt)
{
    open();
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_TRUE (dialog->isOnDesktop());
    EXPECT_TRUE (dialog->isAlwaysOnTop());
    EXPECT_TRUE (dialog->isShowing());

    // Neither keys nor a close request may end the modal state or reach onClose.
    sendKeysAndCloseRequest (*dialog);
    pumpMessages();
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (closeRequests, 0);
}

TEST_F (CopyrightDialogFixture, OkAsksToCloseAndTheDialogStaysOpen)
{
    open();
    PeerMouse mouse (*dialog);
    auto& ok = *dialog->getOkButton();

    mouse.moveToCentreOf (ok);
    EXPECT_TRUE (ok.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    mouse.clickCentreOf (ok);
    pumpMessages();
    // One click gives exactly one close request, and the dialog stays modal; closing is left to
    // whoever set onClose.
    EXPECT_EQ (closeRequests, 1);
    EXPECT_TRUE (dialog->isCurrentlyModal());

    dialog->onClose = nullptr; // a click with no callback does nothing
    mouse.clickCentreOf (ok);
    pumpMessages();
    EXPECT_EQ (closeRequests, 1);
    EXPECT_TRUE (dialog->isCurrentlyModal());
}

TEST_F (CopyrightDialogFixture, DrawnAtTheEditorsScale)
{
    open (1.0f);
    // The peer's bounds at scale 1 are compared below with those of a second dialog opened at 1.5.
    const auto peerAtOne = dialog->getPeer()->getBounds();
    const auto heightAtOne = dialog->getHeight();
    EXPECT_EQ (peerAtOne.getWidth(), 500);
    // This destroys the first dialog by hand. The fixture calls TearDown again after the test, for
    // the second one.
    TearDown();

    open (1.5f);
    EXPECT_EQ (dialog->getWidth(), 500);
    // The component keeps its own size at every scale; only its peer grows.
    EXPECT_EQ (dialog->getHeight(), heightAtOne);
    // The factor is the requested scale times the global one, for example 1.5 × 1.0 = 1.5.
    EXPECT_FLOAT_EQ (dialog->getDesktopScaleFactor(), 1.5f * juce::Desktop::getInstance().getGlobalScaleFactor());
    const auto peerAtOneAndAHalf = dialog->getPeer()->getBounds();
    // 500 × 1.5 = 750 exactly. The height may round, so it is allowed to be off by one pixel.
    EXPECT_EQ (peerAtOneAndAHalf.getWidth(), 750);
    EXPECT_NEAR (peerAtOneAndAHalf.getHeight(), heightAtOne * 1.5, 1.0);
}
