#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <utility>

namespace ko::tests
{

/** A drum-like hit every second, as programme material for meters and displays: two partials with a
    120-ms decay over 400 ms, then silence. The peak lies near -6 dBFS; the right channel is the left
    at 0.8. Gives the left and right samples at time t in seconds. */
inline std::pair<float, float> drumHits (double t)
{
    const double sinceHit = std::fmod (t, 1.0);

    if (sinceHit > 0.4)
        return { 0.0f, 0.0f };

    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    const double envelope = 0.5 * std::exp (-sinceHit / 0.12);
    const double left = envelope * (0.7 * std::sin (twoPi * 110.0 * t) + 0.3 * std::sin (twoPi * 1370.0 * t));
    return { static_cast<float> (left), static_cast<float> (left * 0.8) };
}

} // namespace ko::tests
