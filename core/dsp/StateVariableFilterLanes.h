#pragma once

#include "core/dsp/StateVariableFilter.h"
#include "core/dsp/simd/FilterBank.h"
#include "core/dsp/simd/FilterStepLanes.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define KO_HAS_SSE2_LANES 1
#else
#define KO_HAS_SSE2_LANES 0
#endif

namespace ko::core
{

/** Four-float lane arithmetic done one float at a time: the fallback where the processor has no
    four-float vectors, and the reference that the vector version must match bit for bit. */
struct ScalarLaneMath
{
    /** Four values, lane 0 first. */
    struct Vector
    {
        float lane[4];
    };

    /** Which lanes an operation affects. */
    struct Mask
    {
        bool lane[4];
    };

    using Vec = Vector;

    /** The four values a, b, c, d in lanes 0 to 3. */
    static Vector set (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }

    /** Lanes a, b, c, d of a mask. */
    static Mask mask (bool a, bool b, bool c, bool d) noexcept { return { { a, b, c, d } }; }

    /** Writes the four lanes to destination (any alignment). */
    static void store (float* destination, const Vector& v) noexcept { std::copy_n (v.lane, 4, destination); }

    static Vector add (const Vector& a, const Vector& b) noexcept
    {
        return { { a.lane[0] + b.lane[0], a.lane[1] + b.lane[1], a.lane[2] + b.lane[2], a.lane[3] + b.lane[3] } };
    }

    static Vector sub (const Vector& a, const Vector& b) noexcept
    {
        return { { a.lane[0] - b.lane[0], a.lane[1] - b.lane[1], a.lane[2] - b.lane[2], a.lane[3] - b.lane[3] } };
    }

    static Vector mul (const Vector& a, const Vector& b) noexcept
    {
        return { { a.lane[0] * b.lane[0], a.lane[1] * b.lane[1], a.lane[2] * b.lane[2], a.lane[3] * b.lane[3] } };
    }

    /** ifSet in the lanes of m, otherwise in the other lanes. */
    static Vector select (const Mask& m, const Vector& ifSet, const Vector& otherwise) noexcept
    {
        Vector result;

        for (int i = 0; i < 4; ++i)
            result.lane[i] = m.lane[i] ? ifSet.lane[i] : otherwise.lane[i];

        return result;
    }
};

#if KO_HAS_SSE2_LANES
/** Four-float lane arithmetic in SSE2 registers: each instruction rounds every lane exactly as the
    same scalar operation does. */
struct Sse2LaneMath
{
    using Vector = __m128;
    using Vec = __m128;
    using Mask = __m128;

    static Vector set (float a, float b, float c, float d) noexcept { return _mm_setr_ps (a, b, c, d); }

    static Mask mask (bool a, bool b, bool c, bool d) noexcept
    {
        return _mm_castsi128_ps (_mm_setr_epi32 (a ? -1 : 0, b ? -1 : 0, c ? -1 : 0, d ? -1 : 0));
    }

    static void store (float* destination, Vector v) noexcept { _mm_storeu_ps (destination, v); }
    static Vector add (Vector a, Vector b) noexcept { return _mm_add_ps (a, b); }
    static Vector sub (Vector a, Vector b) noexcept { return _mm_sub_ps (a, b); }
    static Vector mul (Vector a, Vector b) noexcept { return _mm_mul_ps (a, b); }

    static Vector select (Mask m, Vector ifSet, Vector otherwise) noexcept
    {
        return _mm_or_ps (_mm_and_ps (m, ifSet), _mm_andnot_ps (m, otherwise));
    }
};

/** The lane arithmetic this build runs with. */
using NativeLaneMath = Sse2LaneMath;
#else
/** The lane arithmetic this build runs with. */
using NativeLaneMath = ScalarLaneMath;
#endif

/** Two state-variable filters on two channels each, stepped side by side in four lanes.

    Lanes 0 and 1 run the first filter on its channels 0 and 1, lanes 2 and 3 the second filter on
    its channels 0 and 1. Each lane holds its filter's coefficients and that channel's two
    integrator states, and step() is StateVariableFilter::processSample operation for operation,
    so every lane's output and states are bit for bit what the filter itself gives.

    Load the lanes from the filters before a run and store the states back after it; the filters'
    coefficients must already be computed. A plain value type that lives in registers in the
    sample loop. LaneMath is NativeLaneMath (SSE2 where the processor has it) or ScalarLaneMath.
*/
template <typename LaneMath>
class BasicStateVariableFilterLanes
{
public:
    using Math = LaneMath;
    using Vector = typename LaneMath::Vector;
    using Mask = typename LaneMath::Mask;

    /** Loads first into lanes 0 and 1 and second into lanes 2 and 3. A null filter's lanes are all
        zero: they output 0 and stay at 0. Without stereo, lanes 1 and 3 start from channel 0's
        states, so that they compute exactly what lanes 0 and 2 do. Each filter holds two channel
        states (one is enough without stereo). */
    BasicStateVariableFilterLanes (const StateVariableFilter* first, const StateVariableFilter* second,
                                   bool stereo) noexcept
    {
        const StateVariableFilter* const filters[] { first, second, nullptr, nullptr };
        const auto bank = simd::loadFilterBank (filters, stereo);
        e1 = load (bank.e1);
        b1 = load (bank.b1);
        b2 = load (bank.b2);
        d0 = load (bank.d0);
        d1 = load (bank.d1);
        d2 = load (bank.d2);
        ic1 = load (bank.ic1);
        ic2 = load (bank.ic2);
    }

    /** Writes the lanes' states back into the filters they were loaded from: channels 0 and 1, or
        channel 0 alone without stereo. A null filter is skipped. */
    void store (StateVariableFilter* first, StateVariableFilter* second, bool stereo) const noexcept
    {
        StateVariableFilter* const filters[] { first, second, nullptr, nullptr };
        simd::FilterBank bank {};
        Math::store (bank.ic1, ic1);
        Math::store (bank.ic2, ic2);
        simd::storeFilterBank (bank, filters, stereo);
    }

    /** One trapezoidal step in every lane, x holding each lane's input; returns the outputs. The
        filter's own step (StateVariableFilter::step), operation for operation. */
    Vector step (const Vector x) noexcept { return simd::filterStep<Math> ({ e1, b1, b2, d0, d1, d2 }, x, ic1, ic2); }

    /** Like step(), but the lanes outside active keep their states (their outputs are computed all
        the same and mean nothing). */
    Vector maskedStep (const Vector x, const Mask active) noexcept
    {
        const Vector previous1 = ic1, previous2 = ic2;
        const Vector y = step (x);
        ic1 = Math::select (active, ic1, previous1);
        ic2 = Math::select (active, ic2, previous2);
        return y;
    }

    /** A mask of the first filter's lanes when first is set and of the second's when second is. */
    static Mask filterMask (bool first, bool second) noexcept { return Math::mask (first, first, second, second); }

    /** The step coefficients (StateVariableFilter::Step), per lane. */
    Vector e1, b1, b2, d0, d1, d2;

    /** The two integrator states, per lane. */
    Vector ic1, ic2;

private:
    static Vector load (const float* values) noexcept { return Math::set (values[0], values[1], values[2], values[3]); }
};

/** Four filter lanes on the arithmetic this build runs with. */
using StateVariableFilterLanes = BasicStateVariableFilterLanes<NativeLaneMath>;

} // namespace ko::core
