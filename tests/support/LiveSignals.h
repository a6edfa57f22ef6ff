#pragma once

// Programme material for meters and displays while an editor is open: the same samples on every run,
// as pure functions of time, so that a test and an audio thread can play them alike.

#include <juce_core/juce_core.h>

#include <cmath>
#include <utility>

namespace ko::tests
{

/** A stereo signal: the left and right samples at time t in seconds. */
using LiveSignal = std::pair<float, float> (*) (double t);

/** A drum-like hit every second, as programme material for meters and displays: two partials with a
    120-ms decay over 400 ms, then silence. The peak lies near -6 dBFS; the right channel is the left
    at 0.8. */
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

/** Something like a voice for a de-esser: a 180 Hz tone with its octave, swelling and fading about once
    a second, and every half second a 120 ms sibilant (a cluster of partials between 4.7 and 8.9 kHz)
    at one of five levels, the loudest near -9 dBFS. The right channel is 2 dB quieter than the left. */
inline std::pair<float, float> sibilantVoice (double t)
{
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    const double swell = 0.6 + 0.4 * std::sin (twoPi * 1.3 * t);
    const double voice = swell * (0.22 * std::sin (twoPi * 180.0 * t) + 0.08 * std::sin (twoPi * 360.0 * t));

    const double inSibilant = std::fmod (t, 0.5) / 0.12;
    const double envelope = inSibilant < 1.0 ? std::sin (juce::MathConstants<double>::pi * inSibilant) : 0.0;
    const auto sibilantIndex = static_cast<int> (t / 0.5);
    const double level = 0.04 + 0.05 * ((sibilantIndex * 3) % 5);
    double hiss = 0.0;

    for (const double frequency : { 4700.0, 6100.0, 7300.0, 8900.0 })
        hiss += 0.3 * std::sin (twoPi * frequency * t);

    const auto left = static_cast<float> (voice + level * envelope * hiss);
    return { left, left * 0.7943f }; // -2 dB
}

} // namespace ko::tests
