#pragma once

// Fixtures for tests of the main screen's sections: an editor past its
// start-up, showing the main screen, built for a processor in this process
// with fresh settings and preset files; and the same editor in a window of
// its own on the X display, with a mouse that drives it through its peer.
#include "WidgetTestSupport.h"
#include "WindowTestSupport.h"

#include <memory>

namespace windowtest
{
class MainScreenTest : public FreshUserFilesTest
{
protected:
    void SetUp() override
    {
        FreshUserFilesTest::SetUp();
        h = std::make_unique<EditorHarness>();
        ASSERT_TRUE (h->skipStartUp());
    }

    void TearDown() override
    {
        h.reset();
        FreshUserFilesTest::TearDown();
    }

    std::unique_ptr<EditorHarness> h;
};

class ShownMainScreenTest : public MainScreenTest
{
protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();

        if (HasFatalFailure())
            return;

        h->editor->setTopLeftPosition (150, 100);
        window = std::make_unique<ScopedOnDesktop> (*h->editor);
        ASSERT_NE (window->peer(), nullptr);
        mouse = std::make_unique<widget_test::PeerMouse> (*h->editor);
    }

    void TearDown() override
    {
        mouse.reset();
        window.reset();
        MainScreenTest::TearDown();
    }

    std::unique_ptr<ScopedOnDesktop> window;
    std::unique_ptr<widget_test::PeerMouse> mouse;
};
} // namespace windowtest
