#pragma once

// Reading the sinusoid of one frequency out of a measured signal, for the response checks of the
// filters, the plug-ins and the hosted modules.

#include <cmath>
#include <complex>

namespace ko::tests
{

/** The complex amplitude of the sinusoid of this frequency in y[start, start + count): y is fitted
    by least squares as a sin (w n) + b cos (w n), with w = 2 pi frequency / sampleRate and n
    counted from y[0], and a + j b is returned. Needs no whole number of periods; for an input
    sin (w n) through a linear filter H it reads H (w) once the transient has died away. */
inline std::complex<double> fitSine (const float* y, int start, int count, double frequency, double sampleRate)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;

    for (int n = start; n < start + count; ++n)
    {
        const double phase = twoPi * frequency * n / sampleRate;
        const double s = std::sin (phase), c = std::cos (phase);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y[n] * s;
        yc += y[n] * c;
    }

    const double determinant = ss * cc - sc * sc;
    return { (ys * cc - yc * sc) / determinant, (yc * ss - ys * sc) / determinant };
}

/** The amplitude of that sinusoid: the magnitude of fitSine(). */
inline double fittedAmplitude (const float* y, int start, int count, double frequency, double sampleRate)
{
    const auto phasor = fitSine (y, start, count, frequency, sampleRate);
    return std::hypot (phasor.real(), phasor.imag());
}

} // namespace ko::tests
