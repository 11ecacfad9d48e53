#include "CurveMailbox.h"

namespace
{
void toValues (const Model::Curve& c, float (&v)[8]) noexcept
{
    v[0] = c.startPointX; v[1] = c.startPointY;
    v[2] = c.control1X;   v[3] = c.control1Y;
    v[4] = c.control2X;   v[5] = c.control2Y;
    v[6] = c.endPointX;   v[7] = c.endPointY;
}

Model::Curve fromValues (const float (&v)[8]) noexcept
{
    return { v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7] };
}
} // namespace

CurveMailbox::CurveMailbox() noexcept
{
    // An empty publication of slot 0, then the all-zero staged curve into
    // slot 1: a new mailbox already has a latest curve.
    publish (Model::Curve {});
    push();
}

void CurveMailbox::push() noexcept
{
    const juce::SpinLock::ScopedLockType writer (writerLock);
    publish (pending);
}

void CurveMailbox::push (const Model::Curve& curve) noexcept
{
    const juce::SpinLock::ScopedLockType writer (writerLock);
    pending = curve;
    publish (curve);
}

void CurveMailbox::publish (const Model::Curve& curve) noexcept
{
    const int slotIndex = writeIndex.load();
    auto& slot = slots[(size_t) slotIndex];

    float v[8];
    toValues (curve, v);

    const auto seq = slot.sequence.load (std::memory_order_relaxed);
    slot.sequence.store (seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    for (size_t i = 0; i < 8; ++i)
        slot.values[i].store (v[i], std::memory_order_relaxed);

    slot.sequence.store (seq + 2, std::memory_order_release);
    latestIndex.store (slotIndex);

    int next = nextSlot (slotIndex);
    while (next == readIndex.load())
        next = nextSlot (next);

    writeIndex.store (next);
}

Model::Curve CurveMailbox::takeLatest() noexcept
{
    for (;;)
    {
        const int slotIndex = latestIndex.load();
        readIndex.store (slotIndex);
        const auto& slot = slots[(size_t) slotIndex];
        current.store (&slot);

        const auto before = slot.sequence.load (std::memory_order_acquire);
        float v[8];

        for (size_t i = 0; i < 8; ++i)
            v[i] = slot.values[i].load (std::memory_order_relaxed);

        std::atomic_thread_fence (std::memory_order_acquire);
        const auto after = slot.sequence.load (std::memory_order_relaxed);

        // The writer only ever fills a slot that is not the latest one, so a
        // failed check means it has published something newer meanwhile:
        // take that instead. Checking that the slot is still the latest also
        // keeps a reader from returning a slot whose publication has not
        // finished, so successive takes never go back to an older curve.
        if (before == after && (before & 1u) == 0 && latestIndex.load() == slotIndex)
            return fromValues (v);
    }
}

Model::Curve CurveMailbox::slotContents (int slotIndex) const noexcept
{
    const auto& slot = slots[(size_t) slotIndex];
    float v[8];

    for (size_t i = 0; i < 8; ++i)
        v[i] = slot.values[i].load (std::memory_order_relaxed);

    return fromValues (v);
}
