#pragma once

// Counts what a thread does that an audio callback must never do: allocate
// or free heap memory, take a mutex or a reader-writer lock, wait on a
// condition variable or a semaphore, or sleep.
//
// The program that links RealtimeProbe.cpp replaces the global operator new
// and delete (every variant), the C allocator and the blocking pthread,
// semaphore and sleep calls with wrappers that forward to the C library.
// A wrapper counts only while its calling thread is inside the audio
// callback (between enter() and leave(), or in a Scope), so other threads
// and the rest of the test run as usual. Spin locks built on atomics are
// not counted.
//
// The executable must export its symbols (CMake ENABLE_EXPORTS) so that the
// shared libraries' calls reach the wrappers too.
#include <cstdint>
#include <string>

namespace realtime_probe
{
struct Counts
{
    std::uint64_t allocations = 0; // operator new, malloc and friends
    std::uint64_t releases = 0;    // operator delete, free of a non-null pointer
    std::uint64_t locks = 0;       // mutex and reader-writer lock acquisitions
    std::uint64_t waits = 0;       // condition variable, semaphore and sleep calls

    std::uint64_t total() const noexcept { return allocations + releases + locks + waits; }
};

Counts operator- (const Counts& a, const Counts& b) noexcept;

// Marks the calling thread as inside (or outside) the audio callback.
void enter() noexcept;
void leave() noexcept;

// Everything counted on the calling thread so far.
Counts counts() noexcept;

// The call stack of the first event counted on the calling thread since the
// last call of forgetFirstEvent(), as text (empty if there was none). Call
// it outside the callback: it allocates.
std::string firstEventStack();
void forgetFirstEvent() noexcept;

// enter() for the lifetime of the object.
class Scope
{
public:
    Scope() noexcept { enter(); }
    ~Scope() { leave(); }

    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};
} // namespace realtime_probe
