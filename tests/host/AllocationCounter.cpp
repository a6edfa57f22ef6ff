/*
 * Replaces the executable's global allocation functions so that a thread-local record counts the
 * allocations made on a thread while an AllocationCounter lives there. Every operator new form
 * goes through allocate or allocateAligned, which call malloc or aligned_alloc. When
 * KO_COUNTS_MALLOC is 1 those C functions are replaced too: they note the call and forward to
 * glibc's own entry points, so each allocation is noted once, at the C layer. Under a sanitizer,
 * operator new notes instead. Every delete form releases with std::free.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

// AddressSanitizer and ThreadSanitizer bring their own malloc; elsewhere the C allocation functions
// are counted as well, since JUCE's buffers and memory blocks allocate through them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KO_COUNTS_MALLOC 0
#else
// Read both by the #if blocks below and by countsCFunctions.
#define KO_COUNTS_MALLOC 1
#endif

namespace
{
// Constant-initialised, so that reading it never allocates or runs an initialiser.
struct ThreadCount
{
    // Set by the constructor and cleared by the destructor; count and firstSize change only while
    // it is set.
    bool active;
    std::size_t count;
    std::size_t firstSize;
};

// Each thread has its own record, so a counter never sees allocations made on another thread.
thread_local ThreadCount threadCount {};

void noteAllocation (std::size_t size) noexcept
{
    // The post-increment compares the old count, so only the first noted allocation stores its
    // size: allocations of 16 then 32 bytes leave count 2 and firstSize 16.
    if (threadCount.active && threadCount.count++ == 0)
        threadCount.firstSize = size;
}

#if KO_COUNTS_MALLOC
// malloc below counts for operator new too.
void noteNewAllocation (std::size_t) noexcept {}
#else
// Compiled only when a sanitizer owns malloc, whose calls go uncounted, so operator new must note
// its own size.
void noteNewAllocation (std::size_t size) noexcept
{
    noteAllocation (size);
}
#endif

void* allocate (std::size_t size) noexcept
{
    noteNewAllocation (size);
    // A zero-size new still needs a distinct non-null pointer, and malloc(0) may return null,
    // which orThrow would turn into bad_alloc.
    return std::malloc (std::max<std::size_t> (size, 1));
}

void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    noteNewAllocation (size);
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    // aligned_alloc wants a size that is a multiple of the alignment: size 100 at alignment 64
    // gives (100 + 63) / 64 * 64 = 128, and size 0 becomes 64.
    const auto rounded = (std::max<std::size_t> (size, 1) + align - 1) / align * align;
    return std::aligned_alloc (align, rounded);
}

void* orThrow (void* pointer)
{
    // Only the throwing forms pass through here; the nothrow forms return null as it is.
    if (pointer == nullptr)
        throw std::bad_alloc();

    return pointer;
}
} // namespace

namespace ko::tests::host
{

AllocationCounter::AllocationCounter()
{
    // Resets count and firstSize, so a later counter on the same thread starts from zero.
    threadCount = { true, 0, 0 };
}

AllocationCounter::~AllocationCounter()
{
    threadCount.active = false;
}

bool AllocationCounter::countsCFunctions() noexcept
{
    return KO_COUNTS_MALLOC != 0;
}

std::size_t AllocationCounter::count() const noexcept
{
    return threadCount.count;
}

std::size_t AllocationCounter::firstSize() const noexcept
{
    return threadCount.firstSize;
}

} // namespace ko::tests::host

// The replaced global allocation functions. The executable exports them (they have default
// visibility), so the modules it loads bind to them as well.
void* operator new (std::size_t size)
{
    return orThrow (allocate (size));
}

void* operator new[] (std::size_t size)
{
    return orThrow (allocate (size));
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    return orThrow (allocateAligned (size, alignment));
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return orThrow (allocateAligned (size, alignment));
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, alignment);
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, alignment);
}

// The size and alignment arguments are ignored in every form, because each block came from malloc
// or aligned_alloc, which free releases.
void operator delete (void* pointer) noexcept
{
    std::free (pointer);
}

void operator delete[] (void* pointer) noexcept
{
    std::free (pointer);
}

void operator delete (void* pointer, const std::nothrow_t&) noexcept
{
    std::free (pointer);
}

void operator delete[] (void* pointer, const std::nothrow_t&) noexcept
{
    std::free (pointer);
}

void operator delete (void* pointer, std::size_t) noexcept
{
    std::free (pointer);
}

void operator delete[] (void* pointer, std::size_t) noexcept
{
    std::free (pointer);
}

void operator delete (void* pointer, std::align_val_t) noexcept
{
    std::free (pointer);
}

void operator delete[] (void* pointer, std::align_val_t) noexcept
{
    std::free (pointer);
}

void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept
{
    std::free (pointer);
}

void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept
{
    std::free (pointer);
}

void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (pointer);
}

void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (pointer);
}

#if KO_COUNTS_MALLOC
// glibc's own entry points, which a replacing malloc forwards to.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
// The replacements forward to these entry points rather than to malloc itself, which would call
// back into the replacement.
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void* __libc_valloc (std::size_t);
extern "C" void* __libc_pvalloc (std::size_t);

extern "C" void* malloc (std::size_t size)
{
    noteAllocation (size);
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation (count * size);
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, std::size_t size)
{
    // Noted once per call, whether the pointer is null, the block grows or the block shrinks.
    noteAllocation (size);
    return __libc_realloc (pointer, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation (size);
    return __libc_memalign (alignment, size);
}

extern "C" void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation (size);
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** pointer, std::size_t alignment, std::size_t size)
{
    // What glibc checks: a power of two, and a multiple of a pointer's size.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return EINVAL;

    // Reached only with a valid alignment, so a refused call is not counted and leaves *pointer
    // unchanged. With 8-byte pointers, alignment 3 fails 3 % 8 != 0 and returns EINVAL.
    noteAllocation (size);
    void* const allocated = __libc_memalign (alignment, size);

    // The failed call has already been counted, and *pointer is not written.
    if (allocated == nullptr)
        return ENOMEM;

    *pointer = allocated;
    return 0;
}

extern "C" void* valloc (std::size_t size)
{
    noteAllocation (size);
    return __libc_valloc (size);
}

extern "C" void* pvalloc (std::size_t size)
{
    noteAllocation (size);
    return __libc_pvalloc (size);
}
#endif
