// Counts heap calls made by one chosen thread while it is armed, so the
// benchmarks can report whether the audio path touches the allocator.
//
// The executable's own malloc family takes precedence over the C library's
// for every caller in the process (operator new included) and forwards to
// glibc's implementation, so memory from either side can be freed by the
// other. Counting is a relaxed load unless the calling thread is the armed
// one.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
std::atomic<bool> armed { false };
std::atomic<std::uint64_t> heapCalls { 0 };
pthread_t armedThread {};

inline void note() noexcept
{
    if (armed.load (std::memory_order_relaxed) && pthread_equal (pthread_self(), armedThread))
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

namespace allocation_counter
{
// Starts counting calls made by the calling thread.
void arm() noexcept
{
    armedThread = pthread_self();
    armed.store (true, std::memory_order_release);
}

void disarm() noexcept
{
    armed.store (false, std::memory_order_release);
}

// Calls to malloc, calloc, realloc, the aligned allocators and free (of a
// non-null pointer) counted so far.
std::uint64_t count() noexcept
{
    return heapCalls.load (std::memory_order_relaxed);
}
} // namespace allocation_counter

extern "C"
{
void* malloc (std::size_t size)
{
    note();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    note();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size)
{
    note();
    return __libc_realloc (pointer, size);
}

void free (void* pointer)
{
    if (pointer != nullptr)
        note();

    __libc_free (pointer);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    note();
    void* pointer = __libc_memalign (alignment, size);

    if (pointer == nullptr && size != 0)
        return ENOMEM;

    *result = pointer;
    return 0;
}
}
