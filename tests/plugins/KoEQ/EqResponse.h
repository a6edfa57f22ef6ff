#pragma once

// The equaliser's response worked out from first principles, for checking what the processor does:
// the textbook analogue prototypes of the four filters, bilinear-transformed (each corner pre-warped
// so that it lands on its own frequency), and a least-squares sine fit that reads a measured gain.

#include "SineFit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace ko::tests::koeq
{

/** The five parameter values in their units. */
struct EqSettings
{
    float hpf = 20.0f;
    float lowGain = 0.0f;
    float midGain = 0.0f;
    float midFreq = 1000.0f;
    float highGain = 0.0f;
};

/** The corners the processor is meant to use at a sample rate: the high-pass in above 20.05 Hz,
    low shelf at 100 Hz, high shelf at 8 kHz, every corner at most 0.49 times the sample rate. */
struct EqCorners
{
    bool hpfOn;
    double hpf, lowShelf, bell, highShelf;

    static EqCorners of (const EqSettings& s, double sampleRate)
    {
        const auto limit = static_cast<double> (static_cast<float> (0.49 * sampleRate));
        const auto clamp = [limit] (double f) { return std::min (limit, std::max (f, 5.0)); };
        return { s.hpf > 20.05f, clamp (s.hpf), clamp (100.0), clamp (s.midFreq), clamp (8000.0) };
    }
};

/** |H| in dB of the four-filter chain at a frequency: the high-pass s^2 / (s^2 + s/Q + 1) with
    Q 0.707, and with Q 0.7 and A = 10^(gain/40) the low shelf A (s^2 + sqrt(A)/Q s + A) /
    (A s^2 + sqrt(A)/Q s + 1), the bell (s^2 + A/Q s + 1) / (s^2 + s/(A Q) + 1) and the high shelf
    A (A s^2 + sqrt(A)/Q s + 1) / (s^2 + sqrt(A)/Q s + A), where s = j tan(pi f/fs) / tan(pi fc/fs). */
inline double responseDb (const EqSettings& settings, double frequency, double sampleRate)
{
    using C = std::complex<double>;
    constexpr double pi = 3.141592653589793238462643383279502884;
    const auto corners = EqCorners::of (settings, sampleRate);
    const auto s = [&] (double corner)
    { return C (0.0, std::tan (pi * frequency / sampleRate) / std::tan (pi * corner / sampleRate)); };
    const auto amplitude = [] (float gainDb) { return std::pow (10.0, static_cast<double> (gainDb) / 40.0); };
    const double bandQ = static_cast<double> (0.7f);
    const double hpfQ = static_cast<double> (0.707f);

    C h = 1.0;

    if (corners.hpfOn)
    {
        const C x = s (corners.hpf);
        h *= x * x / (x * x + x / hpfQ + 1.0);
    }

    {
        const double a = amplitude (settings.lowGain), r = std::sqrt (a);
        const C x = s (corners.lowShelf);
        h *= a * (x * x + r / bandQ * x + a) / (a * x * x + r / bandQ * x + 1.0);
    }

    {
        const double a = amplitude (settings.midGain);
        const C x = s (corners.bell);
        h *= (x * x + a / bandQ * x + 1.0) / (x * x + x / (a * bandQ) + 1.0);
    }

    {
        const double a = amplitude (settings.highGain), r = std::sqrt (a);
        const C x = s (corners.highShelf);
        h *= a * (a * x * x + r / bandQ * x + 1.0) / (x * x + r / bandQ * x + a);
    }

    return 20.0 * std::log10 (std::abs (h));
}

/** A sine of the given frequency and amplitude, sample n = amplitude sin (2 pi f n / fs). */
inline std::vector<float> sineWave (double frequency, double sampleRate, float amplitude, int numSamples)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    std::vector<float> samples (static_cast<size_t> (numSamples));

    for (int n = 0; n < numSamples; ++n)
        samples[static_cast<size_t> (n)] =
            amplitude * static_cast<float> (std::sin (twoPi * frequency * n / sampleRate));

    return samples;
}

/** The amplitude, relative to inputAmplitude, in dB, of the sinusoid at that frequency in
    samples[first, first + count), by a least-squares sine fit. */
inline double measuredGainDb (const float* samples, int first, int count, double frequency, double sampleRate,
                              double inputAmplitude)
{
    return 20.0 * std::log10 (fittedAmplitude (samples, first, count, frequency, sampleRate) / inputAmplitude);
}

} // namespace ko::tests::koeq
