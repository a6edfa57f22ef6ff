/*
 * Turns the filter's design fields into coefficients, keeps the per-channel integrator states, and
 * evaluates the response for curve displays. updateCoefficients() picks the output mix m0..m2 and
 * the damping k per type, then derives a1..a3 from the warped corner g, and always ends by
 * refreshing the step coefficients that every processing path reads. prepare() resizes and zeroes
 * the states before recomputing. getMagnitudeDb() repeats the same warping and shelf corner shift,
 * so the curve matches what the step produces.
 */
#include "core/dsp/StateVariableFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace ko::core
{
namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;

bool isFinite (const StateVariableFilter::ChannelState& s) noexcept
{
    return std::isfinite (s.ic1eq) && std::isfinite (s.ic2eq);
}
} // namespace

StateVariableFilter::StateVariableFilter()
    : state (2)
{
    // The step follows the stored coefficients from the start, as the trapezoidal equations would.
    updateStepCoefficients();
}

void StateVariableFilter::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    state.resize (static_cast<std::size_t> (std::max (1, numChannels)));
    reset();
    updateCoefficients();
}

void StateVariableFilter::updateCoefficients() noexcept
{
    // A is the square root of the linear gain: 10^(gainDb/40). For example, 6 dB gives A ≈ 1.41
    // and A * A ≈ 2.
    const float A = std::pow (10.0f, gainDb / 40.0f);
    // g is the bilinear-prewarped corner, tan (pi fc / fs); for example, 1000 Hz at 44100 Hz gives
    // about 0.0713.
    auto g = static_cast<float> (std::tan (static_cast<double> (cutoffHz) * pi / sampleRate));
    k = 1.0f / q;

    switch (type)
    {
        case Type::LowPass:
            m0 = 0.0f;
            m1 = 0.0f;
            m2 = 1.0f;
            break;

        case Type::HighPass:
            m0 = 1.0f;
            m1 = -k;
            m2 = -1.0f;
            break;

        case Type::BandPass:
            m0 = 0.0f;
            m1 = 1.0f;
            m2 = 0.0f;
            break;

        case Type::Notch:
            m0 = 1.0f;
            m1 = -k;
            m2 = 0.0f;
            break;

        case Type::AllPass:
            m0 = 1.0f;
            m1 = -2.0f * k;
            m2 = 0.0f;
            break;

        case Type::Bell:
            // At the centre (w = 1) the response is 1 + m1 / k = A * A, so the bell reaches its
            // full gain there.
            k = 1.0f / (q * A);
            m0 = 1.0f;
            m1 = k * (A * A - 1.0f);
            m2 = 0.0f;
            break;

        case Type::LowShelf:
            // The corner moves down by sqrt (A) so that the shelf is half-way (in dB) at cutoffHz.
            m0 = 1.0f;
            m1 = k * (A - 1.0f);
            m2 = A * A - 1.0f;
            g = g / std::sqrt (A);
            break;

        case Type::HighShelf:
            m0 = A * A;
            m1 = k * (1.0f - A) * A;
            m2 = 1.0f - A * A;
            g = g * std::sqrt (A);
            break;
    }

    // Runs after the switch because the shelves change g and the bell changes k; all types share
    // these three formulas.
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;

    updateStepCoefficients();
}

void StateVariableFilter::updateStepCoefficients() noexcept
{
    // Widened to double so that each of d0..d2 is rounded to float only once.
    const double c1 = a1, c2 = a2, c3 = a3, n0 = m0, n1 = m1, n2 = m2;

    steps.e1 = 2.0f * a1 - 1.0f;
    steps.b1 = 2.0f * a2;
    steps.b2 = 2.0f * a3;
    steps.d0 = static_cast<float> (n0 + n1 * c2 + n2 * c3);
    steps.d1 = static_cast<float> (n1 * c1 + n2 * c2);
    steps.d2 = static_cast<float> (n2 * (1.0 - c3) - n1 * c2);
}

void StateVariableFilter::reset() noexcept
{
    std::fill (state.begin(), state.end(), ChannelState {});
}

bool StateVariableFilter::resetIfNonFinite() noexcept
{
    bool anyReset = false;

    // Only channels whose states are NaN or infinite are zeroed; the others keep their states
    // untouched.
    for (auto& s : state)
    {
        if (!isFinite (s))
        {
            s = ChannelState {};
            anyReset = true;
        }
    }

    return anyReset;
}

float StateVariableFilter::getMagnitudeDb (float frequencyHz) const noexcept
{
    const double A = std::pow (10.0, static_cast<double> (gainDb) / 40.0);
    double gc = std::tan (static_cast<double> (cutoffHz) * pi / sampleRate);

    if (type == Type::LowShelf)
        gc /= std::sqrt (A);
    else if (type == Type::HighShelf)
        gc *= std::sqrt (A);

    // Keeps w finite when cutoffHz is 0.
    gc = std::max (gc, 1.0e-9);

    // The filter's response at f is its analogue prototype m0 + m1 s / D + m2 / D, D = s^2 + k s + 1,
    // evaluated at s = j w, with w the bilinear-warped frequency relative to the corner.
    const double w = std::tan (static_cast<double> (frequencyHz) * pi / sampleRate) / gc;
    // Check: a low-pass at its corner (w = 1) has denominator j k, so its magnitude is q; 0.707
    // gives about -3 dB.
    const std::complex<double> denominator (1.0 - w * w, static_cast<double> (k) * w);
    const std::complex<double> response = static_cast<double> (m0) +
                                          static_cast<double> (m1) * std::complex<double> (0.0, w) / denominator +
                                          static_cast<double> (m2) / denominator;

    const double magnitude = std::hypot (response.real(), response.imag());

    // A magnitude of zero (a notch at its exact centre) or NaN fails this test and returns the
    // floor instead of taking log10 of it.
    if (!(magnitude > 0.0))
        return -120.0f;

    return static_cast<float> (std::max (20.0 * std::log10 (magnitude), -120.0));
}

} // namespace ko::core
