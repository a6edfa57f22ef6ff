#pragma once

#include <cstddef>

namespace ko::tests::host
{

/** Counts the calls of the global allocation functions (every form of operator new, and malloc,
    calloc, realloc, aligned_alloc, memalign, posix_memalign, valloc and pvalloc unless a
    sanitizer owns those) made on the thread that owns it, while it lives.

    The test executable replaces and exports those functions, so a module loaded into it, which
    leaves them for the dynamic linker to bind, allocates through them too. One counter per thread
    at a time; it must be created and destroyed on the same thread. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Whether the C allocation functions are counted (not under AddressSanitizer or ThreadSanitizer). */
    static bool countsCFunctions() noexcept;

    /** Allocations counted so far, and the size of the first one (0 when there was none). */
    std::size_t count() const noexcept;
    std::size_t firstSize() const noexcept;
};

} // namespace ko::tests::host
