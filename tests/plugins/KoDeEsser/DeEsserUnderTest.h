#pragma once

// A de-esser driven the way a host drives it (prepareToPlay, then processBlock in blocks), with
// parameters set through the parameter tree, plus the signals and the closed-form responses the
// tests compare it with.

#include "PluginChecks.h"
#include "SineFit.h"
#include "plugins/KoDeEsser/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace ko::tests::deesser
{

/** The sine fit of the response checks: fitSine (y, start, count, frequency, rate) reads H (w). */
using ko::tests::fitSine;

constexpr double pi = 3.141592653589793238462643383279502884;

/** A tone whose frequency is not commensurate with the usual rates, in the sibilant band. */
constexpr double sibilantHz = 9137.3;

class DeEsserUnderTest
{
public:
    explicit DeEsserUnderTest (double rate = 48000.0, int maxBlockSize = 512, bool mono = false)
        : sampleRate (rate)
        , blockSize (maxBlockSize)
    {
        if (mono)
            processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } });
    }

    /** Sets a parameter in its own units, as a host or the editor would. */
    void set (const char* id, float value) { setParameter (processor, id, value); }

    void setBypass (bool on) { processor.getBypassParameter()->setValueNotifyingHost (on ? 1.0f : 0.0f); }

    void prepare() { processor.prepareToPlay (sampleRate, blockSize); }

    /** Processes the buffer in place, in consecutive blocks of the given size. */
    void run (juce::AudioBuffer<float>& buffer, int hostBlockSize = 0)
    {
        runRange (buffer, 0, buffer.getNumSamples(), hostBlockSize);
    }

    /** Processes samples [start, start + count) of the buffer in place, in blocks. */
    void runRange (juce::AudioBuffer<float>& buffer, int start, int count, int hostBlockSize = 0)
    {
        const int size = hostBlockSize > 0 ? hostBlockSize : blockSize;
        juce::MidiBuffer midi;

        for (int position = start; position < start + count; position += size)
        {
            const int n = std::min (size, start + count - position);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), position, n);
            processor.processBlock (block, midi);
        }
    }

    /** Takes the first gain-reduction value the way the meter does: exchanges it with 0. */
    float takeMinGainDb() { return processor.minGainDb[0].exchange (0.0f); }

    ko::plugins::kodeesser::Processor processor;
    double sampleRate;
    int blockSize;
};

/** A sine per channel: channel c starts at phase c times phaseStep (radians). */
inline juce::AudioBuffer<float> tone (int channels, int samples, double frequency, double rate, double amplitude,
                                      double phaseStep = 0.0)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (
                c, i, static_cast<float> (amplitude * std::sin (2.0 * pi * frequency * i / rate + c * phaseStep)));

    return buffer;
}

/** A stereo tone with the right channel a quarter period ahead (sine left, cosine right): the
    mean square of the two channels is then constant, so an RMS detector reads the tone's RMS
    level exactly, without ripple. */
inline juce::AudioBuffer<float> quadratureTone (int samples, double frequency, double rate, double amplitude)
{
    return tone (2, samples, frequency, rate, amplitude, pi / 2.0);
}

/** Programme-like material: two low tones, a little noise and sibilant bursts. */
inline juce::AudioBuffer<float> programme (int channels, int samples, double rate, unsigned seed = 3)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    std::mt19937 rng (seed);
    std::normal_distribution<double> noise (0.0, 0.02);

    for (int i = 0; i < samples; ++i)
    {
        const double t = i / rate;
        const double burst = std::fmod (t, 0.08) < 0.03 ? 1.0 : 0.05;
        const double value = 0.3 * std::sin (2.0 * pi * 210.0 * t) + 0.1 * std::sin (2.0 * pi * 1330.0 * t) +
                             burst * 0.25 * std::sin (2.0 * pi * 7411.0 * t) + noise (rng);

        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, static_cast<float> (value * (c == 0 ? 1.0 : 0.8)));
    }

    return buffer;
}

/** The second-order Butterworth sections of the split at cutoffHz, as the trapezoidal filters
    run them: the analogue prototype at the bilinear-warped frequency s = j w, with
    w = tan (pi f / rate) / tan (pi cutoff / rate) and damping sqrt (2). */
struct ButterworthSections
{
    ButterworthSections (double frequency, double cutoffHz, double rate)
    {
        const double w = std::tan (pi * frequency / rate) / std::tan (pi * cutoffHz / rate);
        s = { 0.0, w };
        denominator = s * s + std::sqrt (2.0) * s + 1.0;
    }

    std::complex<double> lowPass() const { return 1.0 / denominator; }
    std::complex<double> highPass() const { return s * s / denominator; }

    /** Low band: two low-pass sections; high band: two high-pass sections. */
    std::complex<double> lowBand() const { return lowPass() * lowPass(); }
    std::complex<double> highBand() const { return highPass() * highPass(); }

    std::complex<double> s, denominator;
};

inline double toDb (double linear)
{
    return 20.0 * std::log10 (linear);
}

/** The de-esser's static curve (threshold, ratio 10, 2 dB soft knee) limited by the range, in
    double precision. */
inline double expectedTargetDb (double levelDb, double thresholdDb, double rangeDb)
{
    const double over = levelDb - thresholdDb;
    const double slope = 1.0 / 10.0 - 1.0;
    double curve = 0.0;

    if (over >= 1.0)
        curve = slope * over;
    else if (over > -1.0)
        curve = slope * (over + 1.0) * (over + 1.0) / 4.0;

    return std::max (-rangeDb, curve);
}

/** One-pole coefficient of a time in milliseconds at a rate: exp (-1 / samples), worked out in
    double precision and rounded to single precision, as the envelopes store it. */
inline double coefficientOf (double milliseconds, double rate)
{
    return static_cast<float> (std::exp (-1.0 / (milliseconds * 0.001 * rate)));
}

} // namespace ko::tests::deesser
