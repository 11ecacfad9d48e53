// Counts heap calls made by the thread that armed the counter, for the
// benchmarks to report whether the audio path touches the allocator. The
// counting itself is the test suite's real-time probe, linked into the
// benchmark executable.
#include "tests/support/RealtimeProbe.h"

#include <cstdint>

namespace allocation_counter
{
// Starts counting calls made by the calling thread.
void arm() noexcept
{
    realtime_probe::enter();
}

void disarm() noexcept
{
    realtime_probe::leave();
}

// Allocations and releases of a non-null pointer (operator new and delete,
// the malloc family) counted on the calling thread so far.
std::uint64_t count() noexcept
{
    const auto counts = realtime_probe::counts();
    return counts.allocations + counts.releases;
}
} // namespace allocation_counter
