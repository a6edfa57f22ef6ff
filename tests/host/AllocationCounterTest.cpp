// The allocation counter behind the audio-thread test: every way of allocating counts once, so that
// an allocation in a module cannot slip past it by taking a form the counter does not replace.

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <new>
#include <ostream>
#include <string>

namespace
{
using ko::tests::host::AllocationCounter;

struct AllocationForm
{
    const char* name;
    bool cFunction;
    std::function<void()> allocateAndFree;
};

void PrintTo (const AllocationForm& form, std::ostream* os)
{
    *os << form.name;
}

// Each pointer passes through a volatile variable on its way to being released, so that the
// compiler cannot pair an allocation with its release and leave both out.
void* volatile passedThrough = nullptr;

template <typename Pointer>
Pointer* kept (Pointer* pointer)
{
    passedThrough = pointer;
    return static_cast<Pointer*> (passedThrough);
}

const AllocationForm forms[] {
    { "new", false, [] { delete kept (new int (1)); } },
    { "newArray", false, [] { delete[] kept (new int[3]); } },
    { "newAligned", false,
      [] { ::operator delete (kept (::operator new (64, std::align_val_t { 64 })), std::align_val_t { 64 }); } },
    { "newNothrow", false, [] { delete kept (new (std::nothrow) int (1)); } },
    { "malloc", true, [] { std::free (kept (std::malloc (16))); } },
    { "calloc", true, [] { std::free (kept (std::calloc (4, 4))); } },
    { "realloc", true, [] { std::free (kept (std::realloc (nullptr, 16))); } },
    { "alignedAlloc", true, [] { std::free (kept (std::aligned_alloc (64, 64))); } },
    { "memalign", true, [] { std::free (kept (memalign (64, 64))); } },
    { "posixMemalign", true,
      []
      {
          void* pointer = nullptr;
          ASSERT_EQ (posix_memalign (&pointer, 64, 64), 0);
          std::free (kept (pointer));
      } },
    { "valloc", true, [] { std::free (kept (valloc (64))); } },
};

class AllocationCounterForms : public ::testing::TestWithParam<AllocationForm>
{
};

TEST_P (AllocationCounterForms, CountsEachAllocationOnce)
{
    const auto& form = GetParam();

    if (form.cFunction && !AllocationCounter::countsCFunctions())
        GTEST_SKIP() << "a sanitizer owns the C allocation functions";

    std::size_t counted = 0;
    {
        const AllocationCounter counter;
        form.allocateAndFree();
        counted = counter.count();
    }

    // operator new may reach malloc: the counter notes it once either way.
    EXPECT_EQ (counted, 1u);
}

TEST (AllocationCounter, RefusesAnAlignmentPosixMemalignRefuses)
{
    if (!AllocationCounter::countsCFunctions())
        GTEST_SKIP() << "a sanitizer owns the C allocation functions";

    void* pointer = nullptr;
    EXPECT_EQ (posix_memalign (&pointer, 3, 64), EINVAL);
    EXPECT_EQ (pointer, nullptr);
}

INSTANTIATE_TEST_SUITE_P (Forms, AllocationCounterForms, ::testing::ValuesIn (forms),
                          [] (const auto& row) { return std::string (row.param.name); });

} // namespace
