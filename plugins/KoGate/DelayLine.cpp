#include "DelayLine.h"

#include "core/BitCast.h"

#include <cstdint>

namespace ko::plugins::kogate
{
namespace
{
/** True when no sample is NaN or infinite: those are the floats whose exponent bits are all set.
    Counting them on the bit patterns keeps the scan free of branches and of float arithmetic. */
bool allFinite (const std::vector<float>& samples) noexcept
{
    constexpr std::uint32_t exponentBits = 0x7f800000u;
    int nonFinite = 0;

    for (const float x : samples)
    {
        const auto bits = ko::core::bitCast<std::uint32_t> (x);
        nonFinite += (bits & exponentBits) == exponentBits ? 1 : 0;
    }

    return nonFinite == 0;
}
} // namespace

void DelayLine::prepare (int numChannels, int delaySamples)
{
    length = std::max (delaySamples, 0);

    rings.resize (static_cast<std::size_t> (std::max (numChannels, 0)));
    for (auto& ring : rings)
        ring.assign (static_cast<std::size_t> (std::max (length, 1)), 0.0f);

    positions.assign (rings.size(), 0);
}

bool DelayLine::resetIfNonFinite() noexcept
{
    bool anyReset = false;

    for (auto& ring : rings)
    {
        if (!allFinite (ring))
        {
            std::fill (ring.begin(), ring.end(), 0.0f);
            anyReset = true;
        }
    }

    return anyReset;
}

} // namespace ko::plugins::kogate
