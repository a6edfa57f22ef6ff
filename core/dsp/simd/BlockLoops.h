#pragma once

// Helpers for element-wise block loops over a lane type: whole vectors first, then the last few
// values through one vector padded with zeros, so that every value goes through the same vector
// code. Templates only (see LanesAvx2.h).

namespace ko::core::simd
{

/** Calls step (offset, count) for consecutive stretches of n values: every stretch but the last
    holds L::width values; the last one the rest. step loads and stores through loadPart() and
    storePart(), which handle a short stretch. */
template <typename L, typename Step>
void forEachVector (int n, Step&& step) noexcept
{
    int i = 0;

    for (; i + L::width <= n; i += L::width)
        step (i, L::width);

    if (i < n)
        step (i, n - i);
}

/** count values from p (count <= L::width), the lanes beyond them 0. */
template <typename L>
typename L::Vec loadPart (const float* p, int count) noexcept
{
    if (count == L::width)
        return L::load (p);

    float padded[L::width] {};

    for (int i = 0; i < count; ++i)
        padded[i] = p[i];

    return L::load (padded);
}

/** The first count lanes of v to p (count <= L::width). */
template <typename L>
void storePart (float* p, typename L::Vec v, int count) noexcept
{
    if (count == L::width)
    {
        L::store (p, v);
        return;
    }

    float padded[L::width];
    L::store (padded, v);

    for (int i = 0; i < count; ++i)
        p[i] = padded[i];
}

} // namespace ko::core::simd
