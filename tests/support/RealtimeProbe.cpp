// The wrappers behind RealtimeProbe.h.
//
// The executable's own definitions take precedence over the C library's for
// every caller in the process. The allocator wrappers forward to glibc's
// __libc_* entry points, so memory from either side can be released by the
// other; the others forward to the next definition of their name, looked up
// once. Outside the audio callback a wrapper costs one thread-local load.
#include "RealtimeProbe.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

extern "C"
{
// Internal glibc allocator entry points with no public header; calling them directly keeps the
// wrappers from re-entering their own malloc.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
// Frames kept for the first event's stack; deeper stacks are cut to this many.
constexpr int maxStackDepth = 48;

struct ThreadState
{
    // Set by enter() and cleared by leave(); nothing is counted while it is false.
    bool inside = false;
    bool busy = false; // inside the probe itself: nothing is counted
    realtime_probe::Counts counts;
    // The first event's frames; stackDepth zero means none is stored yet, which is what lets the
    // next event record one.
    void* stack[maxStackDepth] = {};
    int stackDepth = 0;
};

// One per thread, so the audio thread counts its own events without any shared state or locking.
thread_local ThreadState state;

// backtrace() loads the unwinder on its first call, which allocates; do that
// before any test runs.
__attribute__ ((constructor)) void warmUpBacktrace()
{
    void* frames[4];
    (void) backtrace (frames, 4);
}

void note (std::uint64_t realtime_probe::Counts::*field) noexcept
{
    auto& s = state;

    if (! s.inside || s.busy)
        return;

    // Raised before backtrace(), which may itself allocate or lock, so those calls return at the
    // check above instead of counting or recursing.
    s.busy = true;
    ++(s.counts.*field);

    // Only the first event's stack is stored; later events just add to the count until
    // forgetFirstEvent() clears it.
    if (s.stackDepth == 0)
        s.stackDepth = backtrace (s.stack, maxStackDepth);

    s.busy = false;
}

void noteAllocation() noexcept { note (&realtime_probe::Counts::allocations); }
void noteRelease() noexcept { note (&realtime_probe::Counts::releases); }
void noteLock() noexcept { note (&realtime_probe::Counts::locks); }
void noteWait() noexcept { note (&realtime_probe::Counts::waits); }

// The next definition of `name` after this executable's (the C library's),
// or of `name` at `version` when one is given.
template <typename Function>
Function next (std::atomic<void*>& cache, const char* name, const char* version = nullptr) noexcept
{
    // Resolved on first use and cached; two threads racing here both look up the same name and
    // store the same address.
    void* address = cache.load (std::memory_order_acquire);

    if (address == nullptr)
    {
        address = version != nullptr ? dlvsym (RTLD_NEXT, name, version) : dlsym (RTLD_NEXT, name);

        // With no next definition there is nothing to forward to, so the process stops instead of
        // calling through null.
        if (address == nullptr)
            std::abort();

        cache.store (address, std::memory_order_release);
    }

    return reinterpret_cast<Function> (address);
}

// Pastes the name onto its cache: STALLOUT_NEXT (T, sem_wait) reads sem_waitCache and looks up
// "sem_wait".
#define STALLOUT_NEXT(type, name) next<type> (name##Cache, #name)
#define STALLOUT_NEXT_VERSION(type, name, version) next<type> (name##Cache, #name, version)

std::atomic<void*> pthread_mutex_lockCache { nullptr }, pthread_mutex_timedlockCache { nullptr },
    pthread_mutex_clocklockCache { nullptr }, pthread_rwlock_rdlockCache { nullptr },
    pthread_rwlock_wrlockCache { nullptr }, pthread_cond_waitCache { nullptr },
    pthread_cond_timedwaitCache { nullptr }, pthread_cond_clockwaitCache { nullptr }, sem_waitCache { nullptr },
    sem_timedwaitCache { nullptr }, nanosleepCache { nullptr }, clock_nanosleepCache { nullptr },
    usleepCache { nullptr }, sleepCache { nullptr };

void* allocateOrThrow (std::size_t size, std::size_t alignment)
{
    // A zero-byte request still gets a distinct non-null pointer, as operator new must return.
    if (size == 0)
        size = 1;

    for (;;)
    {
        // Only alignment above max_align_t goes to memalign; the plain forms pass 0, and malloc
        // already meets fundamental alignment.
        void* p = alignment > alignof (std::max_align_t) ? __libc_memalign (alignment, size) : __libc_malloc (size);

        if (p != nullptr)
            return p;

        // Standard new loop: a set new-handler may free memory and the request is retried; with
        // none, bad_alloc is thrown.
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocateOrNull (std::size_t size, std::size_t alignment) noexcept
{
    try
    {
        // Nothrow forms reuse the throwing path and turn any exception, including one a
        // new-handler throws, into null.
        return allocateOrThrow (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void release (void* p) noexcept
{
    // free(nullptr) and delete of null are not counted, matching the header's meaning of a
    // release.
    if (p != nullptr)
        noteRelease();

    __libc_free (p);
}
} // namespace

namespace realtime_probe
{
Counts operator- (const Counts& a, const Counts& b) noexcept
{
    // Field-by-field difference of two counts() snapshots, giving the events between them.
    return { a.allocations - b.allocations, a.releases - b.releases, a.locks - b.locks, a.waits - b.waits };
}

void enter() noexcept { state.inside = true; }
void leave() noexcept { state.inside = false; }

Counts counts() noexcept { return state.counts; }

void forgetFirstEvent() noexcept { state.stackDepth = 0; }

std::string firstEventStack()
{
    const int depth = state.stackDepth;
    void* frames[maxStackDepth] = {};

    for (int i = 0; i < depth; ++i)
        frames[i] = state.stack[i];

    std::string text;
    // backtrace_symbols returns one malloc'd block holding every string, hence the single free
    // below; on failure it returns null and the text stays empty.
    char** symbols = backtrace_symbols (frames, depth);

    for (int i = 0; i < depth && symbols != nullptr; ++i)
    {
        // "binary(mangled+offset) [address]": demangle the middle part.
        std::string line (symbols[i]);
        // For "app(_ZN3foo3barEv+0x1c) [0x4012]" open is the '(' and plus the '+', so
        // "_ZN3foo3barEv" is demangled to "foo::bar()".
        const auto open = line.find ('('), plus = line.find ('+', open == std::string::npos ? 0 : open);

        // plus > open + 1 skips frames with no symbol name, such as "app(+0x1c) [0x4012]", which
        // are kept as printed.
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1)
        {
            int status = 0;
            const std::string mangled = line.substr (open + 1, plus - open - 1);

            if (char* readable = abi::__cxa_demangle (mangled.c_str(), nullptr, nullptr, &status))
            {
                // On success the whole line becomes the readable name, dropping the binary and
                // offset.
                line = readable;
                std::free (readable);
            }
        }

        text += "  " + line + "\n";
    }

    std::free (symbols);
    return text;
}
} // namespace realtime_probe

//==============================================================================
// The C allocator.
extern "C"
{
void* malloc (std::size_t size) noexcept
{
    // Counted before forwarding, so a request that fails still counts.
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size) noexcept
{
    // A non-null pointer with size zero frees the block and counts as a release; every other call,
    // realloc (nullptr, n) included, counts as an allocation.
    if (pointer != nullptr && size == 0)
        noteRelease();
    else
        noteAllocation();

    return __libc_realloc (pointer, size);
}

void* reallocarray (void* pointer, std::size_t count, std::size_t size) noexcept
{
    std::size_t bytes = 0;

    // Checks count * size for overflow before reaching realloc, e.g. 2^33 * 2^31 with a 64-bit
    // size_t, instead of passing a wrapped byte count.
    if (__builtin_mul_overflow (count, size, &bytes))
    {
        errno = ENOMEM;
        return nullptr;
    }

    // Goes through the realloc wrapper above, so this call is counted once, there.
    return realloc (pointer, bytes);
}

void free (void* pointer) noexcept
{
    release (pointer);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* valloc (std::size_t size) noexcept
{
    noteAllocation();
    // Page size is read from the system on each call; the size is passed on as given, not rounded.
    return __libc_memalign ((std::size_t) sysconf (_SC_PAGESIZE), size);
}

void* pvalloc (std::size_t size) noexcept
{
    noteAllocation();
    const auto page = (std::size_t) sysconf (_SC_PAGESIZE);
    // Rounds the size up to whole pages: with 4096-byte pages 5000 becomes 8192, and 0 stays 0.
    return __libc_memalign (page, (size + page - 1) / page * page);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    // Invalid alignments return before counting: 24 fails because 24 & 23 is 16, and 4 fails where
    // pointers are 8 bytes.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    noteAllocation();
    void* pointer = __libc_memalign (alignment, size);

    // A null result is only an error when bytes were asked for; for size zero it is stored and 0
    // returned.
    if (pointer == nullptr && size != 0)
        return ENOMEM;

    *result = pointer;
    return 0;
}

//==============================================================================
// Locks, waits and sleeps.
int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    // Counted on every call, contended or not, since taking the lock at all is the event.
    noteLock();
    return STALLOUT_NEXT (int (*) (pthread_mutex_t*), pthread_mutex_lock) (mutex);
}

int pthread_mutex_timedlock (pthread_mutex_t* mutex, const struct timespec* until) noexcept
{
    noteLock();
    return STALLOUT_NEXT (int (*) (pthread_mutex_t*, const struct timespec*), pthread_mutex_timedlock) (mutex, until);
}

int pthread_mutex_clocklock (pthread_mutex_t* mutex, clockid_t clock, const struct timespec* until) noexcept
{
    noteLock();
    return STALLOUT_NEXT (int (*) (pthread_mutex_t*, clockid_t, const struct timespec*), pthread_mutex_clocklock) (mutex, clock, until);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
{
    noteLock();
    return STALLOUT_NEXT (int (*) (pthread_rwlock_t*), pthread_rwlock_rdlock) (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
{
    noteLock();
    return STALLOUT_NEXT (int (*) (pthread_rwlock_t*), pthread_rwlock_wrlock) (lock);
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    noteWait();
    // glibc exports this under more than one symbol version, so the version named here is asked
    // for instead of whichever one a plain lookup finds.
    return STALLOUT_NEXT_VERSION (int (*) (pthread_cond_t*, pthread_mutex_t*), pthread_cond_wait, "GLIBC_2.3.2") (condition, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until)
{
    noteWait();
    return STALLOUT_NEXT_VERSION (int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*),
                                  pthread_cond_timedwait, "GLIBC_2.3.2") (condition, mutex, until);
}

int pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const struct timespec* until)
{
    noteWait();
    // Resolved with a plain lookup, unlike the two condition waits above.
    return STALLOUT_NEXT (int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*),
                          pthread_cond_clockwait) (condition, mutex, clock, until);
}

int sem_wait (sem_t* semaphore)
{
    noteWait();
    return STALLOUT_NEXT (int (*) (sem_t*), sem_wait) (semaphore);
}

int sem_timedwait (sem_t* semaphore, const struct timespec* until)
{
    noteWait();
    return STALLOUT_NEXT (int (*) (sem_t*, const struct timespec*), sem_timedwait) (semaphore, until);
}

int nanosleep (const struct timespec* duration, struct timespec* remaining)
{
    noteWait();
    // Every sleep counts as a wait, whatever its length, zero included.
    return STALLOUT_NEXT (int (*) (const struct timespec*, struct timespec*), nanosleep) (duration, remaining);
}

int clock_nanosleep (clockid_t clock, int flags, const struct timespec* duration, struct timespec* remaining)
{
    noteWait();
    return STALLOUT_NEXT (int (*) (clockid_t, int, const struct timespec*, struct timespec*), clock_nanosleep) (clock, flags, duration, remaining);
}

int usleep (useconds_t microseconds)
{
    noteWait();
    return STALLOUT_NEXT (int (*) (useconds_t), usleep) (microseconds);
}

unsigned int sleep (unsigned int seconds)
{
    noteWait();
    return STALLOUT_NEXT (unsigned int (*) (unsigned int), sleep) (seconds);
}
} // extern "C"

//==============================================================================
// The C++ allocator, every replaceable form.
void* operator new (std::size_t size) { noteAllocation(); return allocateOrThrow (size, 0); }
void* operator new[] (std::size_t size) { noteAllocation(); return allocateOrThrow (size, 0); }
// Nothrow forms return null on failure; in every form the count is taken before the attempt.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return allocateOrNull (size, 0); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return allocateOrNull (size, 0); }
// Only the align_val_t forms pass a real alignment, so only they can reach memalign.
void* operator new (std::size_t size, std::align_val_t a) { noteAllocation(); return allocateOrThrow (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { noteAllocation(); return allocateOrThrow (size, (std::size_t) a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { noteAllocation(); return allocateOrNull (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { noteAllocation(); return allocateOrNull (size, (std::size_t) a); }

// Every delete form ignores size and alignment hints; __libc_free releases blocks from malloc and
// memalign alike.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
