#pragma once

#include "core/dsp/Ballistics.h"

#include <algorithm>
#include <cmath>

namespace ko::core
{

/** A stereo-linked peak or RMS level follower.

    Peak mode smooths max (|left|, |right|); RMS mode smooths the mean square of the two samples
    and returns its square root. The envelope's attack time governs rising levels and its
    release time falling ones (the owner leaves envelope.attackWhenFalling false).

    A plain value type: the owner sets it up with prepare() (or writes rms and the envelope's
    fields directly) and then calls process() once per sample.
*/
class LevelDetector
{
public:
    /** What the detector follows. */
    enum class Mode
    {
        peak,
        rms
    };

    /** Sets the detector up for a new sample rate: the mode, the envelope's times (attack for
        rising levels) with their coefficients, and a level of 0. */
    void prepare (double sampleRate, Mode mode, float attackMs, float releaseMs) noexcept
    {
        rms = mode == Mode::rms;
        envelope.prepare (sampleRate, Ballistics::AttackWhen::rising, attackMs, releaseMs);
    }

    /** Takes one stereo sample and returns the detected level as a linear amplitude (0 or more).
        Mono callers pass the same sample as left and right.
    */
    float process (float left, float right) noexcept
    {
        if (rms)
            return rmsOf (envelope.process (meanSquareOf (left, right)));

        return envelope.process (peakOf (left, right));
    }

    /** What peak mode smooths for one stereo sample: the larger magnitude. */
    static float peakOf (float left, float right) noexcept { return std::max (std::abs (left), std::abs (right)); }

    /** What RMS mode smooths for one stereo sample: the mean square. */
    static float meanSquareOf (float left, float right) noexcept { return (left * left + right * right) * 0.5f; }

    /** The level RMS mode reports for a smoothed mean square. */
    static float rmsOf (float meanSquare) noexcept { return std::sqrt (std::max (meanSquare, 0.0f)); }

    /** Puts the envelope back to 0 if it is NaN or infinite, and says whether it did.
        Owners call this once per block so that one bad input sample cannot stop detection.
    */
    bool resetIfNonFinite() noexcept { return envelope.resetIfNonFinite (0.0f); }

    /** The smoother; in RMS mode its state holds the smoothed mean square, not the level. */
    Ballistics envelope;

    /** false: peak mode; true: RMS mode. */
    bool rms = false;
};

} // namespace ko::core
