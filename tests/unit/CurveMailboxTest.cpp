#include <gtest/gtest.h>

#include "processor/CurveMailbox.h"
#include "processor/PluginProcessor.h"

#include <atomic>
#include <thread>

namespace
{
Model::Curve uniformCurve (float v)
{
    return { v, v, v, v, v, v, v, v };
}

void pushCurve (CurveMailbox& box, const Model::Curve& c)
{
    box.pending = c;
    box.push();
}
} // namespace

TEST (CurveMailbox, NewMailboxHoldsAllZeroCurveInSlotOne)
{
    CurveMailbox box;
    EXPECT_EQ (box.writeIndex.load(), 2);
    EXPECT_EQ (box.readIndex.load(), -1);
    EXPECT_EQ (box.current.load(), nullptr);

    EXPECT_EQ (box.takeLatest(), Model::Curve {});
    EXPECT_EQ (box.readIndex.load(), 1);
    EXPECT_EQ (box.current.load(), &box.slots[1]);
}

TEST (CurveMailbox, ProcessorStartsWithDefaultCurveInSlotTwo)
{
    PluginProcessor processor;
    EXPECT_EQ (processor.curveMailbox.writeIndex.load(), 3);
    EXPECT_EQ (processor.curveMailbox.slotContents (2), Model::defaultCurve());
    EXPECT_EQ (processor.curveMailbox.takeLatest(), Model::defaultCurve());
}

TEST (CurveMailbox, SlotsRotateAndWrapFromFourToZero)
{
    CurveMailbox box;
    pushCurve (box, uniformCurve (1.0f)); // slot 2
    pushCurve (box, uniformCurve (2.0f)); // slot 3
    ASSERT_EQ (box.writeIndex.load(), 4);

    pushCurve (box, uniformCurve (3.0f));
    EXPECT_EQ (box.writeIndex.load(), 0);
    EXPECT_EQ (box.slotContents (4), uniformCurve (3.0f));
    EXPECT_EQ (box.takeLatest(), uniformCurve (3.0f));
    EXPECT_EQ (box.readIndex.load(), 4);
}

TEST (CurveMailbox, PushSkipsTheReadersSlotAndTakeStillReturnsNewestCurve)
{
    CurveMailbox box;
    pushCurve (box, uniformCurve (1.0f)); // slot 2
    pushCurve (box, uniformCurve (2.0f)); // slot 3
    ASSERT_EQ (box.takeLatest(), uniformCurve (2.0f));
    ASSERT_EQ (box.readIndex.load(), 3);

    // Go round until the write index sits just before the reader's slot.
    pushCurve (box, uniformCurve (3.0f)); // slot 4
    pushCurve (box, uniformCurve (4.0f)); // slot 0
    pushCurve (box, uniformCurve (5.0f)); // slot 1
    ASSERT_EQ (box.writeIndex.load(), 2);

    pushCurve (box, uniformCurve (6.0f)); // slot 2; slot 3 is skipped
    EXPECT_EQ (box.writeIndex.load(), 4);
    EXPECT_EQ (box.slotContents (3), uniformCurve (2.0f));

    // The slot filled last is returned, not the reader's earlier one.
    EXPECT_EQ (box.takeLatest(), uniformCurve (6.0f));
    EXPECT_EQ (box.readIndex.load(), 2);
}

TEST (CurveMailbox, RepeatedTakesReturnTheSameCurve)
{
    CurveMailbox box;
    pushCurve (box, uniformCurve (7.0f));
    const auto first = box.takeLatest();
    const auto readAfterFirst = box.readIndex.load();
    EXPECT_EQ (box.takeLatest(), first);
    EXPECT_EQ (box.readIndex.load(), readAfterFirst);
}

// A reader on another thread must never see a curve mixed from two pushes,
// however fast the writer publishes.
TEST (CurveMailbox, ConcurrentReaderNeverSeesATornCurve)
{
    CurveMailbox box;
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    std::atomic<int> takes { 0 };

    std::thread reader ([&]
    {
        float lastSeen = -1.0f;

        while (! done.load())
        {
            const auto c = box.takeLatest();
            const float v[8] = { c.startPointX, c.startPointY, c.control1X, c.control1Y,
                                 c.control2X, c.control2Y, c.endPointX, c.endPointY };

            for (float x : v)
                if (x != v[0])
                    torn.fetch_add (1);

            // The writer counts upwards, so the reader never goes back.
            if (v[0] < lastSeen)
                torn.fetch_add (1);

            lastSeen = v[0];
            takes.fetch_add (1);
        }
    });

    while (takes.load() == 0)
        std::this_thread::yield();

    for (int i = 1; i <= 300000; ++i)
    {
        pushCurve (box, uniformCurve ((float) i));

        // Give the reader a chance now and then, as an editor's pace would.
        if (i % 64 == 0)
            std::this_thread::yield();
    }

    done = true;
    reader.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (takes.load(), 1);
    EXPECT_EQ (box.takeLatest(), uniformCurve (300000.0f));
}
