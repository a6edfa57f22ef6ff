#pragma once

#include "core/dsp/simd/FilterStepLanes.h"
#include "core/dsp/simd/Lanes.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ko::core
{

/** A trapezoidal-integration (zero-delay-feedback) state-variable filter with eight responses.

    One set of coefficients serves every channel; each channel keeps its own two integrator
    states. The response type only changes the output mix m0 * x + m1 * band-pass + m2 * low-pass,
    so the per-sample step is the same for every type and a retune never touches the states:
    the owner calls setDesign() (or writes type, cutoffHz, q and gainDb and calls
    updateCoefficients()), every block if it likes, without clicks from a reset.

    The step runs the trapezoidal equations rearranged (see Step): the same filter, but each new
    state waits on one multiply and two adds of the previous ones instead of a chain of five
    operations, which sets the pace of every loop that runs it.

    The owner keeps cutoffHz between 5 Hz and 0.49 times the sample rate (clampCutoff()). The
    filter allocates only in prepare(), when the channel count changes.
*/
class StateVariableFilter
{
public:
    /** 1 / sqrt (2) in single precision: the Q of a Butterworth section, flat up to its corner. */
    static constexpr float butterworthQ = 0.70710677f;

    /** 0.707, butterworthQ rounded to three places: the Q the high-passes were tuned with and keep. */
    static constexpr float roundedButterworthQ = 0.707f;

    /** 0.7071, butterworthQ rounded to four places: the Q of a filter before its first design. */
    static constexpr float initialQ = 0.7071f;

    /** The response types. Band-pass peaks at q at its centre; bell and shelves use gainDb. */
    enum class Type : int
    {
        LowPass = 0,
        HighPass = 1,
        BandPass = 2,
        Notch = 3,
        AllPass = 4,
        Bell = 5,
        LowShelf = 6,
        HighShelf = 7
    };

    /** The two integrator states of one channel. */
    struct ChannelState
    {
        float ic1eq = 0.0f;
        float ic2eq = 0.0f;
    };

    /** Two zeroed channel states at 44100 Hz; the coefficients are computed only by prepare() or
        updateCoefficients(), which every owner calls before processing. */
    StateVariableFilter();

    /** Sets the sample rate, gives the filter max (1, numChannels) zeroed channel states and
        recomputes the coefficients. Allocates only when the channel count grows. */
    void prepare (double newSampleRate, int numChannels);

    /** Recomputes the coefficients from type, cutoffHz, q, gainDb and sampleRate; the channel
        states are left as they are. */
    void updateCoefficients() noexcept;

    /** Sets the design and recomputes the coefficients, but only when a field changed: they depend
        on the design and the sample rate alone, so an unchanged design keeps the coefficients that
        prepare() or an earlier update computed. The channel states are left as they are. */
    void setDesign (Type newType, float newCutoffHz, float newQ, float newGainDb) noexcept
    {
        if (newType == type && newCutoffHz == cutoffHz && newQ == q && newGainDb == gainDb)
            return;

        type = newType;
        cutoffHz = newCutoffHz;
        q = newQ;
        gainDb = newGainDb;
        updateCoefficients();
    }

    /** The lowest corner frequency in Hz that owners ask for. */
    static constexpr float lowestCutoffHz = 5.0f;

    /** A corner frequency held in the range the filter is used in: lowestCutoffHz for anything
        below it, otherwise at most 0.49 times sampleRate (the product formed in double precision
        and taken to float), which keeps the corner below Nyquist at any sample rate. */
    static float clampCutoff (float frequencyHz, double sampleRate) noexcept
    {
        if (frequencyHz < lowestCutoffHz)
            return lowestCutoffHz;

        return std::min (static_cast<float> (0.49 * sampleRate), frequencyHz);
    }

    /** Zeroes every channel's states. */
    void reset() noexcept;

    /** Zeroes the states of every channel whose states are NaN or infinite, and says whether
        any was. One non-finite input sample otherwise leaves its channel non-finite for good;
        owners call this once per block, before the sample loop. Finite states are not touched.
    */
    bool resetIfNonFinite() noexcept;

    /** Runs one sample through the filter on one channel's states. A channel without states
        (negative, or at or beyond the channel count) returns x unchanged. */
    float processSample (int channel, float x) noexcept
    {
        if (static_cast<std::size_t> (static_cast<unsigned int> (channel)) >= state.size())
            return x;

        auto& s = state[static_cast<std::size_t> (channel)];
        return step (steps, x, s.ic1eq, s.ic2eq);
    }

    /** Filters numSamples samples in place on one channel's states: the same results as
        processSample() on each of them in order, with the states kept in registers for the block.
        A channel without states leaves the samples unchanged. */
    void processBlock (int channel, float* samples, int numSamples) noexcept
    {
        if (static_cast<std::size_t> (static_cast<unsigned int> (channel)) >= state.size())
            return;

        auto& s = state[static_cast<std::size_t> (channel)];
        const auto c = steps;
        float ic1 = s.ic1eq, ic2 = s.ic2eq;

        for (int i = 0; i < numSamples; ++i)
            samples[i] = step (c, samples[i], ic1, ic2);

        s = { ic1, ic2 };
    }

    /** Filters a stereo block in place, left on channel 0 and right on channel 1: the same results
        as processBlock() on each channel, but the two channels' steps are interleaved, which is
        faster because each channel's step waits on its previous one. With a single channel state
        only the left samples are filtered. */
    void processBlock (float* left, float* right, int numSamples) noexcept
    {
        if (state.size() < 2)
        {
            processBlock (0, left, numSamples);
            return;
        }

        auto& l = state[0];
        auto& r = state[1];
        const auto c = steps;
        float l1 = l.ic1eq, l2 = l.ic2eq, r1 = r.ic1eq, r2 = r.ic2eq;

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = step (c, left[i], l1, l2);
            right[i] = step (c, right[i], r1, r2);
        }

        l = { l1, l2 };
        r = { r1, r2 };
    }

    /** The magnitude of the current response at frequencyHz, in dB, never below -120.

        Evaluates the digital filter's exact response (the analogue prototype at the warped
        frequency the filter runs with) from the design fields and coefficients alone, so curve
        displays can keep an instance that never processes audio.
    */
    float getMagnitudeDb (float frequencyHz) const noexcept;

    /** One integrator state per channel. */
    std::vector<ChannelState> state;

    double sampleRate = 44100.0;
    Type type = Type::LowPass;

    /** Corner frequency in Hz (the centre for band-pass, notch and bell). */
    float cutoffHz = 1000.0f;

    float q = initialQ;

    /** Gain of the bell and the shelves in dB. */
    float gainDb = 0.0f;

    /** Integrator coefficients. */
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    /** Output mix of the input, the band-pass output and the low-pass output. */
    float m0 = 0.0f;
    float m1 = 0.0f;
    float m2 = 1.0f;

    /** Damping, 1 / q (1 / (q * A) for the bell). */
    float k = 1.414f;

    /** The coefficients of the per-sample step, worked out from a1..a3 and m0..m2.

        With e = x - ic2, the trapezoidal step's band-pass and low-pass outputs are
        bp = a1 ic1 + a2 e and lp = ic2 + a2 ic1 + a3 e, and the new states 2 bp - ic1 and
        2 lp - ic2. Rearranged:

            y     = d0 x + d1 ic1 + d2 ic2          (= m0 x + m1 bp + m2 lp)
            ic1' = e1 ic1 + b1 e                    (e1 = 2 a1 - 1, b1 = 2 a2)
            ic2' = (ic2 + b1 ic1) + b2 e            (b2 = 2 a3)

        b1 and b2 are exact doubles of the float coefficients, and so is e1 wherever a1 is 1/4 or
        more (every corner up to about a quarter of the sample rate; above, it is rounded once, as
        a1 itself is): the poles stay the filter's own. The new ic2 adds its small change to ic2
        itself, which keeps low corners as precise as before. y needs neither new state, so it is
        off the chain. d0..d2 are worked out in double precision.
    */
    struct Step
    {
        float e1, b1, b2, d0, d1, d2;
    };

    /** The step coefficients of the current design, kept current by updateCoefficients(). */
    const Step& stepCoefficients() const noexcept { return steps; }

    /** One step on one channel's two integrator states; every processing path, vector lanes
        included, does these operations in this order, so all of them give the same results. */
    static float step (const Step& c, float x, float& ic1eq, float& ic2eq) noexcept
    {
        const simd::StepLanes<simd::ScalarLanes> lanes { c.e1, c.b1, c.b2, c.d0, c.d1, c.d2 };
        return simd::filterStep (lanes, x, ic1eq, ic2eq);
    }

private:
    void updateStepCoefficients() noexcept;

    /** Copied out by the block loops, so that they keep it in registers (the samples written
        through a float pointer could otherwise alias it). */
    Step steps {};
};

} // namespace ko::core
