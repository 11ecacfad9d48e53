#pragma once

#include "state/Model.h"

#include <array>
#include <atomic>
#include <cstdint>

// Carries the speed curve from its writers to its readers; readers never take
// a lock. A writer stages a whole curve in `pending` and calls push(), or
// hands the curve to push (curve) directly; readers call takeLatest(), which
// returns a copy of the curve published last.
//
// Writers may run on several threads at once (an edit on the message thread
// and a host restore on one of the host's threads): they take turns on a
// writer-only spin lock, so each publication is whole. Staging through
// `pending` is for a single writer; concurrent writers use push (curve).
//
// Five slots rotate. The writer never advances onto the slot a reader has
// announced in `readIndex`, and every slot carries a sequence number that is
// odd while the writer fills it, so a reader can always tell a complete copy
// from one the writer overlapped. A reader never blocks: the writer never
// fills the slot that is currently the latest one, so a reader that lost a
// race simply takes the newer latest slot.
class CurveMailbox
{
public:
    static constexpr int numSlots = 5;

    CurveMailbox() noexcept;

    // Publishes `pending`.
    void push() noexcept;

    // Publishes `curve` (and leaves it in `pending`). Any writer thread.
    void push (const Model::Curve& curve) noexcept;

    // A copy of the curve published last. Any thread; never waits.
    Model::Curve takeLatest() noexcept;

    // What a slot holds right now (for inspection on the writer's thread).
    Model::Curve slotContents (int slot) const noexcept;

    // The slot that the last push filled.
    int latestSlot() const noexcept { return latestIndex.load(); }

    struct Slot
    {
        std::atomic<std::uint32_t> sequence { 0 };
        std::array<std::atomic<float>, 8> values {};
    };

    Model::Curve pending {};
    std::atomic<int> writeIndex { 0 };
    std::atomic<int> readIndex { -1 };
    std::array<Slot, numSlots> slots;
    std::atomic<const Slot*> current { nullptr };

private:
    static int nextSlot (int slot) noexcept { return slot == numSlots - 1 ? 0 : slot + 1; }
    void publish (const Model::Curve&) noexcept;

    std::atomic<int> latestIndex { -1 };
    juce::SpinLock writerLock;
};
