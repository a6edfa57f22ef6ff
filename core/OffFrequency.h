#pragma once

namespace ko::core
{

/** A frequency parameter with an off label reads "off" at its minimum, and the filter it tunes is
    out of the path there. Values up to half the parameters' 0.1 Hz step above the minimum count as
    the minimum, so that what a host stores a hair above it still reads and acts as "off". */
constexpr float offMarginHz = 0.05f;

/** The frequency above which a parameter with this minimum switches its filter in. */
constexpr float switchedOnAboveHz (float minimumHz) noexcept
{
    return minimumHz + offMarginHz;
}

} // namespace ko::core
