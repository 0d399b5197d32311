// An allocation-failure injector for the out-of-memory tests, preloaded
// (LD_PRELOAD) into a test's interpreter and driven through ctypes.
//
// It replaces every form of operator new and delete and, separately
// selectable, malloc, calloc, realloc, posix_memalign, aligned_alloc and
// memalign. When armed it makes an allocation fail as the real function
// fails when memory runs out: operator new calls the new-handler or throws
// std::bad_alloc, its nothrow forms return null, the C functions return null
// (posix_memalign ENOMEM). It counts the C++ allocations that are live, so a
// test can tell whether a failed call released what it allocated.
//
// The hooks never allocate themselves: they use glibc's own __libc_*
// entry points (dlsym would allocate) and keep plain atomic counters.

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

// Which allocation functions an armed injector makes fail.
constexpr int cxx_functions = 1;  // operator new in all its forms
constexpr int c_functions = 2;    // malloc and its relatives

enum Mode : int
{
    off,
    countdown,   // fail the allocation that brings `remaining` to zero, then disarm
    threshold,   // fail every allocation of at least `limit` bytes
};

int mode = off;
int kinds = 0;
long remaining = 0;
size_t limit = 0;
long fired = 0;
long cxx_live = 0;
long cxx_live_bytes = 0;
long cxx_made = 0;

bool injected(size_t size, int kind)
{
    if (!(__atomic_load_n(&kinds, __ATOMIC_SEQ_CST) & kind))
    {
        return false;
    }
    switch (__atomic_load_n(&mode, __ATOMIC_SEQ_CST))
    {
    case countdown:
        if (__atomic_sub_fetch(&remaining, 1, __ATOMIC_SEQ_CST) != 0)
        {
            return false;
        }
        __atomic_store_n(&mode, static_cast<int>(off), __ATOMIC_SEQ_CST);
        break;
    case threshold:
        if (size < limit)
        {
            return false;
        }
        break;
    default:
        return false;
    }
    __atomic_add_fetch(&fired, 1, __ATOMIC_SEQ_CST);
    return true;
}

void count_cxx(void* block, long sign)
{
    __atomic_add_fetch(&cxx_live, sign, __ATOMIC_SEQ_CST);
    __atomic_add_fetch(&cxx_live_bytes, sign * static_cast<long>(malloc_usable_size(block)), __ATOMIC_SEQ_CST);
}

// The loop of libstdc++'s operator new: ask the new-handler for memory until
// there is some, or fail as the form requires.
void* cxx_allocate(size_t size, size_t alignment, bool nothrow)
{
    if (size == 0)
    {
        size = 1;
    }
    for (;;)
    {
        void* block = nullptr;
        if (!injected(size, cxx_functions))
        {
            block = alignment ? __libc_memalign(alignment, size) : __libc_malloc(size);
        }
        if (block)
        {
            __atomic_add_fetch(&cxx_made, 1, __ATOMIC_SEQ_CST);
            count_cxx(block, 1);
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler)
        {
            if (nothrow)
            {
                return nullptr;
            }
            throw std::bad_alloc();
        }
        if (!nothrow)
        {
            handler();
            continue;
        }
        try
        {
            handler();
        }
        catch (...)
        {
            return nullptr;
        }
    }
}

void cxx_free(void* block)
{
    if (block)
    {
        count_cxx(block, -1);
        __libc_free(block);
    }
}

size_t alignment_of(std::align_val_t alignment)
{
    return static_cast<size_t>(alignment);
}

} // namespace

// -- the control interface (ctypes) ---------------------------------------------
extern "C" {

// Fail the n-th allocation (1: the next) of the selected kinds from now, once.
__attribute__((visibility("default"))) void failalloc_countdown(long n, int which)
{
    __atomic_store_n(&mode, static_cast<int>(off), __ATOMIC_SEQ_CST);
    __atomic_store_n(&fired, 0L, __ATOMIC_SEQ_CST);
    __atomic_store_n(&remaining, n, __ATOMIC_SEQ_CST);
    __atomic_store_n(&kinds, which, __ATOMIC_SEQ_CST);
    __atomic_store_n(&mode, static_cast<int>(n > 0 ? countdown : off), __ATOMIC_SEQ_CST);
}

// Fail every allocation of the selected kinds of at least `bytes` bytes.
__attribute__((visibility("default"))) void failalloc_threshold(size_t bytes, int which)
{
    __atomic_store_n(&mode, static_cast<int>(off), __ATOMIC_SEQ_CST);
    __atomic_store_n(&fired, 0L, __ATOMIC_SEQ_CST);
    __atomic_store_n(&limit, bytes, __ATOMIC_SEQ_CST);
    __atomic_store_n(&kinds, which, __ATOMIC_SEQ_CST);
    __atomic_store_n(&mode, static_cast<int>(threshold), __ATOMIC_SEQ_CST);
}

// Disarm; returns the number of failures injected since the last arming.
__attribute__((visibility("default"))) long failalloc_off()
{
    __atomic_store_n(&mode, static_cast<int>(off), __ATOMIC_SEQ_CST);
    return __atomic_load_n(&fired, __ATOMIC_SEQ_CST);
}

__attribute__((visibility("default"))) long failalloc_fired()
{
    return __atomic_load_n(&fired, __ATOMIC_SEQ_CST);
}

// Live C++ allocations (operator new not yet matched by delete), their usable
// bytes, and the number of C++ allocations made so far.
__attribute__((visibility("default"))) long failalloc_live()
{
    return __atomic_load_n(&cxx_live, __ATOMIC_SEQ_CST);
}

__attribute__((visibility("default"))) long failalloc_live_bytes()
{
    return __atomic_load_n(&cxx_live_bytes, __ATOMIC_SEQ_CST);
}

__attribute__((visibility("default"))) long failalloc_made()
{
    return __atomic_load_n(&cxx_made, __ATOMIC_SEQ_CST);
}

// -- the C allocation functions ---------------------------------------------------
__attribute__((visibility("default"))) void* malloc(size_t size)
{
    return injected(size, c_functions) ? (errno = ENOMEM, nullptr) : __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size)
{
    size_t total = 0;
    if (!__builtin_mul_overflow(count, size, &total) && injected(total, c_functions))
    {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}

// A failed realloc leaves the block as it was; realloc(p, 0) frees and is no
// allocation.
__attribute__((visibility("default"))) void* realloc(void* block, size_t size)
{
    if ((size || !block) && injected(size, c_functions))
    {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(block, size);
}

__attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment, size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
    {
        return EINVAL;
    }
    if (injected(size, c_functions))
    {
        return ENOMEM;
    }
    void* block = __libc_memalign(alignment, size);
    if (!block)
    {
        return ENOMEM;
    }
    *out = block;
    return 0;
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size)
{
    return injected(size, c_functions) ? (errno = ENOMEM, nullptr) : __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t size)
{
    return injected(size, c_functions) ? (errno = ENOMEM, nullptr) : __libc_memalign(alignment, size);
}

} // extern "C"

// -- operator new and delete, every form --------------------------------------------
#define FAILALLOC_API __attribute__((visibility("default")))

FAILALLOC_API void* operator new(size_t size) { return cxx_allocate(size, 0, false); }
FAILALLOC_API void* operator new[](size_t size) { return cxx_allocate(size, 0, false); }
FAILALLOC_API void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return cxx_allocate(size, 0, true);
}
FAILALLOC_API void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return cxx_allocate(size, 0, true);
}
FAILALLOC_API void* operator new(size_t size, std::align_val_t a) { return cxx_allocate(size, alignment_of(a), false); }
FAILALLOC_API void* operator new[](size_t size, std::align_val_t a)
{
    return cxx_allocate(size, alignment_of(a), false);
}
FAILALLOC_API void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return cxx_allocate(size, alignment_of(a), true);
}
FAILALLOC_API void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return cxx_allocate(size, alignment_of(a), true);
}

FAILALLOC_API void operator delete(void* p) noexcept { cxx_free(p); }
FAILALLOC_API void operator delete[](void* p) noexcept { cxx_free(p); }
FAILALLOC_API void operator delete(void* p, size_t) noexcept { cxx_free(p); }
FAILALLOC_API void operator delete[](void* p, size_t) noexcept { cxx_free(p); }
FAILALLOC_API void operator delete(void* p, const std::nothrow_t&) noexcept { cxx_free(p); }
FAILALLOC_API void operator delete[](void* p, const std::nothrow_t&) noexcept { cxx_free(p); }
FAILALLOC_API void operator delete(void* p, std::align_val_t) noexcept { cxx_free(p); }
FAILALLOC_API void operator delete[](void* p, std::align_val_t) noexcept { cxx_free(p); }
FAILALLOC_API void operator delete(void* p, size_t, std::align_val_t) noexcept { cxx_free(p); }
FAILALLOC_API void operator delete[](void* p, size_t, std::align_val_t) noexcept { cxx_free(p); }
FAILALLOC_API void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { cxx_free(p); }
FAILALLOC_API void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { cxx_free(p); }
