#include "BandSplitter.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define KO_DEESSER_SSE_LANES 1
#else
#define KO_DEESSER_SSE_LANES 0
#endif

#include <juce_core/juce_core.h>

namespace ko::plugins::kodeesser
{
namespace
{
using ko::core::StateVariableFilter;

void tune (StateVariableFilter& filter, StateVariableFilter::Type type, float cutoffHz) noexcept
{
    filter.type = type;
    filter.cutoffHz = cutoffHz;
    filter.q = BandSplitter::butterworthQ;
    filter.gainDb = 0.0f;
    filter.updateCoefficients();
}

/** Four single-precision values, one per filter channel, that every operation treats lane by
    lane: one vector instruction each where the processor has them. Each lane rounds exactly as
    the same scalar operation does. */
#if KO_DEESSER_SSE_LANES
struct Lanes
{
    Lanes (float a, float b, float c, float d) noexcept
        : v (_mm_setr_ps (a, b, c, d))
    {
    }

    explicit Lanes (__m128 value) noexcept
        : v (value)
    {
    }

    float lane (int index) const noexcept
    {
        alignas (16) float values[4];
        _mm_store_ps (values, v);
        return values[index];
    }

    void store (float* destination) const noexcept { _mm_storeu_ps (destination, v); }

    __m128 v;
};

inline Lanes operator+ (const Lanes& a, const Lanes& b) noexcept
{
    return Lanes (_mm_add_ps (a.v, b.v));
}

inline Lanes operator- (const Lanes& a, const Lanes& b) noexcept
{
    return Lanes (_mm_sub_ps (a.v, b.v));
}

inline Lanes operator* (const Lanes& a, const Lanes& b) noexcept
{
    return Lanes (_mm_mul_ps (a.v, b.v));
}
#else
struct Lanes
{
    Lanes (float a, float b, float c, float d) noexcept
        : v { a, b, c, d }
    {
    }

    float lane (int index) const noexcept { return v[index]; }
    void store (float* destination) const noexcept { std::copy_n (v, 4, destination); }

    float v[4];
};

template <typename Operation>
Lanes laneWise (const Lanes& a, const Lanes& b, Operation operation) noexcept
{
    return { operation (a.v[0], b.v[0]), operation (a.v[1], b.v[1]), operation (a.v[2], b.v[2]),
             operation (a.v[3], b.v[3]) };
}

inline Lanes operator+ (const Lanes& a, const Lanes& b) noexcept
{
    return laneWise (a, b, std::plus<float>());
}

inline Lanes operator- (const Lanes& a, const Lanes& b) noexcept
{
    return laneWise (a, b, std::minus<float>());
}

inline Lanes operator* (const Lanes& a, const Lanes& b) noexcept
{
    return laneWise (a, b, std::multiplies<float>());
}
#endif

/** One filter section per lane pair: lanes 0 and 1 run `low` on its channels 0 and 1, lanes 2
    and 3 run `high` on its channels 0 and 1. Without a second channel, lanes 1 and 3 start from
    the first channel's states, so that they repeat lanes 0 and 2 exactly. */
struct Section
{
    Section (const StateVariableFilter& low, const StateVariableFilter& high, bool stereo) noexcept
        : a1 (low.a1, low.a1, high.a1, high.a1)
        , a2 (low.a2, low.a2, high.a2, high.a2)
        , a3 (low.a3, low.a3, high.a3, high.a3)
        , m0 (low.m0, low.m0, high.m0, high.m0)
        , m1 (low.m1, low.m1, high.m1, high.m1)
        , m2 (low.m2, low.m2, high.m2, high.m2)
        , ic1eq (low.state[0].ic1eq, low.state[stereo ? 1 : 0].ic1eq, high.state[0].ic1eq,
                 high.state[stereo ? 1 : 0].ic1eq)
        , ic2eq (low.state[0].ic2eq, low.state[stereo ? 1 : 0].ic2eq, high.state[0].ic2eq,
                 high.state[stereo ? 1 : 0].ic2eq)
    {
    }

    /** The filter's trapezoidal step, operation for operation as the filter itself runs it. */
    Lanes step (const Lanes& x) noexcept
    {
        const Lanes two (2.0f, 2.0f, 2.0f, 2.0f);
        const Lanes e = x - ic2eq;
        const Lanes bp = a1 * ic1eq + a2 * e;
        const Lanes lp = ic2eq + a2 * ic1eq + a3 * e;
        const Lanes y = m0 * x + m1 * bp + m2 * lp;
        ic1eq = two * bp - ic1eq;
        ic2eq = two * lp - ic2eq;
        return y;
    }

    /** Writes the states back; the second channels only when they took part. */
    void storeStates (StateVariableFilter& low, StateVariableFilter& high, bool stereo) const noexcept
    {
        low.state[0] = { ic1eq.lane (0), ic2eq.lane (0) };
        high.state[0] = { ic1eq.lane (2), ic2eq.lane (2) };

        if (stereo)
        {
            low.state[1] = { ic1eq.lane (1), ic2eq.lane (1) };
            high.state[1] = { ic1eq.lane (3), ic2eq.lane (3) };
        }
    }

    const Lanes a1, a2, a3, m0, m1, m2;
    Lanes ic1eq, ic2eq;
};
} // namespace

void BandSplitter::prepare (double sampleRate)
{
    for (auto* filter : { &lowPass1, &lowPass2, &highPass1, &highPass2 })
        filter->prepare (sampleRate, 2);

    setFrequency (1000.0f);
}

void BandSplitter::setFrequency (float frequencyHz) noexcept
{
    // All four filters share one sample rate; the upper limit keeps the corner below Nyquist.
    const auto highest = static_cast<float> (0.49 * lowPass1.sampleRate);
    const float cutoffHz = frequencyHz < 5.0f ? 5.0f : std::min (highest, frequencyHz);

    tune (lowPass1, StateVariableFilter::Type::LowPass, cutoffHz);
    tune (lowPass2, StateVariableFilter::Type::LowPass, cutoffHz);
    tune (highPass1, StateVariableFilter::Type::HighPass, cutoffHz);
    tune (highPass2, StateVariableFilter::Type::HighPass, cutoffHz);
}

void BandSplitter::reset() noexcept
{
    for (auto* filter : { &lowPass1, &lowPass2, &highPass1, &highPass2 })
        filter->reset();
}

bool BandSplitter::resetIfNonFinite() noexcept
{
    bool anyReset = false;

    for (auto* filter : { &lowPass1, &lowPass2, &highPass1, &highPass2 })
        anyReset = filter->resetIfNonFinite() || anyReset;

    return anyReset;
}

void BandSplitter::split (const float* left, const float* right, float* bands, int numSamples) noexcept
{
    jassert (lowPass1.state.size() >= 2 && lowPass2.state.size() >= 2);
    jassert (highPass1.state.size() >= 2 && highPass2.state.size() >= 2);

    const bool stereo = right != nullptr;
    const float* const rightInput = stereo ? right : left;

    // The second sections take the first sections' outputs lane for lane.
    Section first (lowPass1, highPass1, stereo);
    Section second (lowPass2, highPass2, stereo);

    for (int i = 0; i < numSamples; ++i)
    {
        const Lanes x (left[i], rightInput[i], left[i], rightInput[i]);
        second.step (first.step (x)).store (bands + 4 * i);
    }

    first.storeStates (lowPass1, highPass1, stereo);
    second.storeStates (lowPass2, highPass2, stereo);
}

} // namespace ko::plugins::kodeesser
