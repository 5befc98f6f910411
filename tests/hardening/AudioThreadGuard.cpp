/*
 * Replaces the C library's heap, lock, wait and blocking I/O entry points, and the global operator
 * new and delete, with versions that record a call made on an armed thread and then forward it to
 * the library's own implementation. Records go into a fixed array of 4096 events indexed by an
 * atomic counter, so noting neither allocates nor locks. Calls past that capacity still raise the
 * counter, so eventCount() can exceed what events() returns. Arming is per thread, so only code
 * between arm() and disarm() on that thread is noted, and reset() starts a new count. describe()
 * turns an event into its function, the library and offset of its caller, and a symbol when one is
 * known.
 */
#include "AudioThreadGuard.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

// glibc's allocator entry points, called directly so the replacements below reach the real
// allocator without calling back into their own malloc and without a dlsym lookup.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
// Initial-exec: reading it never allocates, even on a thread's first access.
thread_local bool armed __attribute__ ((tls_model ("initial-exec"))) = false;

// Capacity of the event log; events beyond it are counted but not stored.
constexpr int maxEvents = 4096;
rtguard::Event noted[maxEvents];
// Events noted since the last reset, including those past capacity; shared by all threads.
std::atomic<long> count { 0 };

// A relaxed fetch_add gives concurrent threads distinct slots without a lock; with the count at
// 4100, index 4100 is dropped but the count still grows. The object is the lock, condition or
// semaphore address where one applies.
inline void note (rtguard::Kind kind, const char* function, void* caller, void* object = nullptr) noexcept
{
    if (! armed)
        return;

    const auto index = count.fetch_add (1, std::memory_order_relaxed);

    if (index < maxEvents)
        noted[index] = { kind, function, caller, object };
}

// The return address of the function that expands it, which is the call site in the code that
// called the intercepted function; it must be expanded in the wrapper itself, which is why
// allocate and release take the caller as a parameter.
#define CALLER __builtin_return_address (0)

// Finds the next definition of the symbol after this object in lookup order, that is, the
// library's own, so each wrapper can forward to it.
template <typename Function> Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

// Looked up once at start-up, never on an armed thread.
struct Real
{
    decltype (&pthread_mutex_lock) mutexLock = next<decltype (&pthread_mutex_lock)> ("pthread_mutex_lock");
    decltype (&pthread_rwlock_rdlock) rdlock = next<decltype (&pthread_rwlock_rdlock)> ("pthread_rwlock_rdlock");
    decltype (&pthread_rwlock_wrlock) wrlock = next<decltype (&pthread_rwlock_wrlock)> ("pthread_rwlock_wrlock");
    decltype (&pthread_spin_lock) spinLock = next<decltype (&pthread_spin_lock)> ("pthread_spin_lock");
    decltype (&pthread_cond_wait) condWait = next<decltype (&pthread_cond_wait)> ("pthread_cond_wait");
    decltype (&pthread_cond_timedwait) condTimedWait = next<decltype (&pthread_cond_timedwait)> (
        "pthread_cond_timedwait");
    decltype (&pthread_join) join = next<decltype (&pthread_join)> ("pthread_join");
    decltype (&sem_wait) semWait = next<decltype (&sem_wait)> ("sem_wait");
    decltype (&sem_timedwait) semTimedWait = next<decltype (&sem_timedwait)> ("sem_timedwait");
    decltype (&read) readCall = next<decltype (&read)> ("read");
    decltype (&write) writeCall = next<decltype (&write)> ("write");
    int (*openCall) (const char*, int, ...) = next<int (*) (const char*, int, ...)> ("open");
    int (*openatCall) (int, const char*, int, ...) = next<int (*) (int, const char*, int, ...)> ("openat");
    decltype (&close) closeCall = next<decltype (&close)> ("close");
    decltype (&fopen) fopenCall = next<decltype (&fopen)> ("fopen");
    decltype (&fwrite) fwriteCall = next<decltype (&fwrite)> ("fwrite");
    decltype (&fflush) fflushCall = next<decltype (&fflush)> ("fflush");
    decltype (&vfprintf) vfprintfCall = next<decltype (&vfprintf)> ("vfprintf");
    decltype (&nanosleep) nanosleepCall = next<decltype (&nanosleep)> ("nanosleep");
    decltype (&clock_nanosleep) clockNanosleep = next<decltype (&clock_nanosleep)> ("clock_nanosleep");
    decltype (&usleep) usleepCall = next<decltype (&usleep)> ("usleep");
    decltype (&poll) pollCall = next<decltype (&poll)> ("poll");
    decltype (&select) selectCall = next<decltype (&select)> ("select");
    decltype (&recv) recvCall = next<decltype (&recv)> ("recv");
    decltype (&send) sendCall = next<decltype (&send)> ("send");
    decltype (&sched_yield) yieldCall = next<decltype (&sched_yield)> ("sched_yield");
    decltype (&mmap) mmapCall = next<decltype (&mmap)> ("mmap");
    decltype (&munmap) munmapCall = next<decltype (&munmap)> ("munmap");
};

// Function-local static, built on the first call, so the lookups happen once whichever wrapper or
// initialiser comes first.
Real& real()
{
    static Real functions;
    return functions;
}

// Forces real() during this file's static initialisation, so the function pointers exist before
// wrappers run on an armed thread.
[[maybe_unused]] const bool lookedUp = (real(), true);
} // namespace

namespace rtguard
{
// Sets only the calling thread's flag; other threads keep their own.
void arm() noexcept
{
    armed = true;
}
void disarm() noexcept
{
    armed = false;
}
// Stored entries are not cleared; events() reads only up to the new count, and later events
// overwrite the old slots.
void reset() noexcept
{
    count = 0;
}
// Can exceed maxEvents when the log overflowed.
long eventCount()
{
    return count.load();
}

// Copies at most maxEvents entries; overflowed events are not returned.
std::vector<Event> events()
{
    return { noted, noted + std::min (count.load(), (long) maxEvents) };
}

// dladdr maps the caller address to its shared object; if it finds none, only the function name is
// returned. For a caller at base + 0x1234 the text reads "name from lib+0x1234", followed by the
// symbol when one is known.
std::string describe (const Event& event)
{
    std::string text = event.function;
    Dl_info info {};

    if (dladdr (event.caller, &info) != 0)
    {
        text += " from ";
        text += info.dli_fname != nullptr ? info.dli_fname : "?";

        // The offset in the library, for addr2line when the symbol is hidden.
        char offset[32];
        std::snprintf (offset, sizeof (offset), "+0x%lx",
                       (unsigned long) ((char*) event.caller - (char*) info.dli_fbase));
        text += offset;

        if (info.dli_sname != nullptr)
        {
            text += " (";
            text += info.dli_sname;
            text += ")";
        }
    }

    return text;
}
} // namespace rtguard

using rtguard::Kind;

//==============================================================================
// The heap.
extern "C"
{
    // Noted before forwarding, so an armed caller is recorded even when the allocation fails.
    void* malloc (size_t size)
    {
        note (Kind::heap, "malloc", CALLER);
        return __libc_malloc (size);
    }
    void* calloc (size_t n, size_t size)
    {
        note (Kind::heap, "calloc", CALLER);
        return __libc_calloc (n, size);
    }
    void* realloc (void* p, size_t size)
    {
        note (Kind::heap, "realloc", CALLER);
        return __libc_realloc (p, size);
    }
    // Freeing null is a no-op in C, so it is not recorded.
    void free (void* p)
    {
        if (p != nullptr)
            note (Kind::heap, "free", CALLER);
        __libc_free (p);
    }
    void* memalign (size_t align, size_t size)
    {
        note (Kind::heap, "memalign", CALLER);
        return __libc_memalign (align, size);
    }
    // Takes the same memalign path as memalign itself.
    void* aligned_alloc (size_t align, size_t size)
    {
        note (Kind::heap, "aligned_alloc", CALLER);
        return __libc_memalign (align, size);
    }
    // Reports failure as ENOMEM through the return value, with *out left null.
    int posix_memalign (void** out, size_t align, size_t size)
    {
        note (Kind::heap, "posix_memalign", CALLER);
        *out = __libc_memalign (align, size);
        return *out != nullptr ? 0 : ENOMEM;
    }
    // Recorded as a heap event and forwarded through the pointer looked up at start-up.
    void* mmap (void* a, size_t l, int p, int f, int fd, off_t o)
    {
        note (Kind::heap, "mmap", CALLER);
        return real().mmapCall (a, l, p, f, fd, o);
    }
    int munmap (void* a, size_t l)
    {
        note (Kind::heap, "munmap", CALLER);
        return real().munmapCall (a, l);
    }
}

namespace
{
// Shared by the throwing forms of operator new. A size of 0 requests 1 byte so each call yields a
// distinct non-null pointer, and failure throws std::bad_alloc as those forms require.
void* allocate (std::size_t size, void* caller, const char* name)
{
    note (Kind::heap, name, caller);

    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// As allocate, but with the requested alignment passed through as a size_t.
void* allocateAligned (std::size_t size, std::align_val_t align, void* caller)
{
    note (Kind::heap, "operator new (aligned)", caller);

    if (auto* p = __libc_memalign ((size_t) align, size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// Common path for every operator delete form; the size and alignment arguments are dropped because
// __libc_free needs neither, and deleting null is not recorded.
void release (void* p, void* caller)
{
    if (p != nullptr)
        note (Kind::heap, "operator delete", caller);

    __libc_free (p);
}
} // namespace

void* operator new (std::size_t s)
{
    return allocate (s, CALLER, "operator new");
}
void* operator new[] (std::size_t s)
{
    return allocate (s, CALLER, "operator new[]");
}
// The nothrow forms return null on failure instead of throwing.
void* operator new (std::size_t s, const std::nothrow_t&) noexcept
{
    note (Kind::heap, "operator new", CALLER);
    return __libc_malloc (s == 0 ? 1 : s);
}
void* operator new[] (std::size_t s, const std::nothrow_t&) noexcept
{
    note (Kind::heap, "operator new[]", CALLER);
    return __libc_malloc (s == 0 ? 1 : s);
}
void* operator new (std::size_t s, std::align_val_t a)
{
    return allocateAligned (s, a, CALLER);
}
void* operator new[] (std::size_t s, std::align_val_t a)
{
    return allocateAligned (s, a, CALLER);
}
void operator delete (void* p) noexcept
{
    release (p, CALLER);
}
void operator delete[] (void* p) noexcept
{
    release (p, CALLER);
}
void operator delete (void* p, std::size_t) noexcept
{
    release (p, CALLER);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    release (p, CALLER);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    release (p, CALLER);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    release (p, CALLER);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p, CALLER);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p, CALLER);
}

//==============================================================================
// Locks and waits.
extern "C"
{
    // The lock's address is the event object, so a test can tell which mutex was taken.
    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        note (Kind::lock, "pthread_mutex_lock", CALLER, m);
        return real().mutexLock (m);
    }
    int pthread_rwlock_rdlock (pthread_rwlock_t* l)
    {
        note (Kind::lock, "pthread_rwlock_rdlock", CALLER, l);
        return real().rdlock (l);
    }
    int pthread_rwlock_wrlock (pthread_rwlock_t* l)
    {
        note (Kind::lock, "pthread_rwlock_wrlock", CALLER, l);
        return real().wrlock (l);
    }
    int pthread_spin_lock (pthread_spinlock_t* l)
    {
        note (Kind::lock, "pthread_spin_lock", CALLER, (void*) l);
        return real().spinLock (l);
    }
    // Recorded against the condition variable, not the mutex it releases.
    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
    {
        note (Kind::lock, "pthread_cond_wait", CALLER, c);
        return real().condWait (c, m);
    }
    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
    {
        note (Kind::lock, "pthread_cond_timedwait", CALLER, c);
        return real().condTimedWait (c, m, t);
    }
    // No object is kept, as a pthread_t is not an address.
    int pthread_join (pthread_t t, void** r)
    {
        note (Kind::lock, "pthread_join", CALLER);
        return real().join (t, r);
    }
    int sem_wait (sem_t* s)
    {
        note (Kind::lock, "sem_wait", CALLER, s);
        return real().semWait (s);
    }
    int sem_timedwait (sem_t* s, const struct timespec* t)
    {
        note (Kind::lock, "sem_timedwait", CALLER, s);
        return real().semTimedWait (s, t);
    }

    //==============================================================================
    // Blocking system calls.
    ssize_t read (int fd, void* b, size_t n)
    {
        // Noted for every descriptor, whether or not it would actually block.
        note (Kind::blocking, "read", CALLER);
        return real().readCall (fd, b, n);
    }
    ssize_t write (int fd, const void* b, size_t n)
    {
        note (Kind::blocking, "write", CALLER);
        return real().writeCall (fd, b, n);
    }
    int open (const char* path, int flags, ...)
    {
        note (Kind::blocking, "open", CALLER);
        va_list args;
        va_start (args, flags);
        // The mode argument exists only when O_CREAT or O_TMPFILE is set; reading it otherwise
        // would take a value the caller never passed, so 0 is forwarded instead.
        const auto mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (args, int) : 0;
        va_end (args);
        return real().openCall (path, flags, mode);
    }
    int openat (int dir, const char* path, int flags, ...)
    {
        note (Kind::blocking, "openat", CALLER);
        va_list args;
        va_start (args, flags);
        const auto mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (args, int) : 0;
        va_end (args);
        return real().openatCall (dir, path, flags, mode);
    }
    int close (int fd)
    {
        note (Kind::blocking, "close", CALLER);
        return real().closeCall (fd);
    }
    FILE* fopen (const char* path, const char* mode)
    {
        note (Kind::blocking, "fopen", CALLER);
        return real().fopenCall (path, mode);
    }
    size_t fwrite (const void* b, size_t s, size_t n, FILE* f)
    {
        note (Kind::blocking, "fwrite", CALLER);
        return real().fwriteCall (b, s, n, f);
    }
    int fflush (FILE* f)
    {
        note (Kind::blocking, "fflush", CALLER);
        return real().fflushCall (f);
    }
    int vfprintf (FILE* f, const char* format, va_list args)
    {
        note (Kind::blocking, "vfprintf", CALLER);
        return real().vfprintfCall (f, format, args);
    }
    // Forwards to the real vfprintf rather than the wrapper above, so one fprintf call is noted
    // once, not twice.
    int fprintf (FILE* f, const char* format, ...)
    {
        note (Kind::blocking, "fprintf", CALLER);
        va_list args;
        va_start (args, format);
        const auto result = real().vfprintfCall (f, format, args);
        va_end (args);
        return result;
    }
    // Same as fprintf, writing to stdout, and noted once.
    int printf (const char* format, ...)
    {
        note (Kind::blocking, "printf", CALLER);
        va_list args;
        va_start (args, format);
        const auto result = real().vfprintfCall (stdout, format, args);
        va_end (args);
        return result;
    }
    int nanosleep (const struct timespec* t, struct timespec* r)
    {
        note (Kind::blocking, "nanosleep", CALLER);
        return real().nanosleepCall (t, r);
    }
    int clock_nanosleep (clockid_t c, int f, const struct timespec* t, struct timespec* r)
    {
        note (Kind::blocking, "clock_nanosleep", CALLER);
        return real().clockNanosleep (c, f, t, r);
    }
    int usleep (useconds_t u)
    {
        note (Kind::blocking, "usleep", CALLER);
        return real().usleepCall (u);
    }
    int poll (struct pollfd* p, nfds_t n, int t)
    {
        note (Kind::blocking, "poll", CALLER);
        return real().pollCall (p, n, t);
    }
    int select (int n, fd_set* r, fd_set* w, fd_set* e, struct timeval* t)
    {
        note (Kind::blocking, "select", CALLER);
        return real().selectCall (n, r, w, e, t);
    }
    ssize_t recv (int s, void* b, size_t n, int f)
    {
        note (Kind::blocking, "recv", CALLER);
        return real().recvCall (s, b, n, f);
    }
    ssize_t send (int s, const void* b, size_t n, int f)
    {
        note (Kind::blocking, "send", CALLER);
        return real().sendCall (s, b, n, f);
    }
    // Counted as blocking because it gives up the processor.
    int sched_yield()
    {
        note (Kind::blocking, "sched_yield", CALLER);
        return real().yieldCall();
    }
}
