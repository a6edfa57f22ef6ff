#pragma once

// The audio that both builds of a module render, so that their outputs can be compared: the same
// settings, the same input, the same block size. Shared by the Windows host test (which renders
// under Wine and writes its output) and the Linux test that renders the Linux build and compares.

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

namespace ko::tests::windows
{

constexpr double renderSampleRate = 48000.0;
constexpr int renderBlockSize = 256;
constexpr int renderChannels = 2;
constexpr int renderSamples = 48000;

/** Output differences allowed between the builds: float rounding of the two compilers and maths
    libraries, far below anything audible or any mistake in the processing. */
constexpr float renderTolerance = 1.0e-5f;

/** A parameter set through the host's text entry, in the plug-in's own units. */
struct Setting
{
    const char* parameterName;
    const char* text;
};

/** What a module is and what it is asked to render. */
struct ModuleScenario
{
    const char* name;
    const char* category;
    const char* parameterNames;    // in host order, comma-separated
    double lookaheadSeconds;       // reported as latency: round(lookahead × sample rate) samples
    std::vector<Setting> settings; // away from the defaults, so that every stage has work to do
};

inline std::vector<ModuleScenario> moduleScenarios()
{
    return {
        { "KoCompressor",
          "Fx|Dynamics",
          "Threshold,Ratio,Attack,Release,Makeup,Auto Makeup,Mix,SC Filter,Bypass",
          0.0,
          { { "Threshold", "-30" },
            { "Ratio", "6" },
            { "Attack", "5" },
            { "Release", "80" },
            { "Makeup", "3" },
            { "Mix", "80" },
            { "SC Filter", "120" } } },
        { "KoGate",
          "Fx|Dynamics",
          "Threshold,Attack,Hold,Release,Range,SC Filter,Bypass",
          0.0015,
          { { "Threshold", "-30" },
            { "Attack", "0.5" },
            { "Hold", "20" },
            { "Release", "60" },
            { "Range", "-60" },
            { "SC Filter", "80" } } },
        { "KoDeEsser",
          "Fx|Dynamics",
          "Frequency,Threshold,Range,Listen,Bypass",
          0.0,
          { { "Frequency", "5000" }, { "Threshold", "-35" }, { "Range", "10" } } },
        { "KoEQ",
          "Fx|EQ",
          "HPF,Low,Mid,Mid Freq,High,Bypass",
          0.0,
          { { "HPF", "80" }, { "Low", "4" }, { "Mid", "-6" }, { "Mid Freq", "1500" }, { "High", "3" } } },
    };
}

/** cos and sin of a small angle (|x| < 1) from their series: plain arithmetic, so that the result
    does not depend on the maths library of the build. */
inline std::pair<double, double> cosSin (double x)
{
    double cosine = 0.0, sine = 0.0, term = 1.0; // term = x^n / n!

    for (int n = 0; n < 30; ++n)
    {
        if (n % 2 == 0)
            cosine += (n % 4 == 0 ? term : -term);
        else
            sine += (n % 4 == 1 ? term : -term);

        term *= x / (n + 1);
    }

    return { cosine, sine };
}

/** Tones at 40 Hz (below any high-pass), at 220 or 330 Hz and at 6.5 kHz (a sibilant), in bursts
    that alternate every 125 ms between -6 dBFS and -50 dBFS, so that gates open and close and
    compressors attack and release. The oscillators are rotations computed with plain arithmetic,
    which rounds the same with every compiler and library: both builds get bit-identical input. */
inline juce::AudioBuffer<float> renderInput()
{
    juce::AudioBuffer<float> buffer (renderChannels, renderSamples);
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int channel = 0; channel < renderChannels; ++channel)
    {
        struct Oscillator
        {
            double amplitude, stepCos, stepSin, re = 1.0, im = 0.0;
        };

        std::vector<Oscillator> oscillators;

        for (const auto& [frequency, amplitude] :
             { std::pair { 40.0, 0.15 }, std::pair { channel == 0 ? 220.0 : 330.0, 0.6 }, std::pair { 6500.0, 0.25 } })
        {
            const auto [c, s] = cosSin (twoPi * frequency / renderSampleRate);
            oscillators.push_back ({ amplitude, c, s });
        }

        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < renderSamples; ++i)
        {
            const bool loud = (i / (renderSamples / 8)) % 2 == 0;
            double value = 0.0;

            for (auto& o : oscillators)
            {
                value += o.amplitude * o.im;
                const double re = o.re * o.stepCos - o.im * o.stepSin;
                o.im = o.re * o.stepSin + o.im * o.stepCos;
                o.re = re;
            }

            samples[i] = static_cast<float> (value * (loud ? 0.5 : 0.003));
        }
    }

    return buffer;
}

/** Output files: channel after channel, 32-bit little-endian floats, nothing else. */
inline juce::MemoryBlock toRawFloats (const juce::AudioBuffer<float>& buffer)
{
    juce::MemoryOutputStream out;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            out.writeFloat (buffer.getSample (channel, i));

    return out.getMemoryBlock();
}

inline bool fromRawFloats (const juce::MemoryBlock& data, juce::AudioBuffer<float>& buffer)
{
    if (data.getSize() != static_cast<size_t> (buffer.getNumChannels() * buffer.getNumSamples()) * sizeof (float))
        return false;

    juce::MemoryInputStream in (data, false);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, in.readFloat());

    return true;
}

/** Sets every setting through the host's text entry; false when a parameter is missing. */
inline bool applySettings (juce::AudioPluginInstance& instance, const std::vector<Setting>& settings)
{
    for (const auto& setting : settings)
    {
        juce::AudioProcessorParameter* found = nullptr;

        for (auto* parameter : instance.getParameters())
            if (parameter->getName (1024) == setting.parameterName)
                found = parameter;

        if (found == nullptr)
            return false;

        found->setValueNotifyingHost (found->getValueForText (setting.text));
    }

    return true;
}

/** Renders the input through the instance in blocks of renderBlockSize. */
inline juce::AudioBuffer<float> renderThrough (juce::AudioPluginInstance& instance)
{
    auto buffer = renderInput();
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += renderBlockSize)
    {
        const int n = juce::jmin (renderBlockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        instance.processBlock (block, midi);
    }

    return buffer;
}

} // namespace ko::tests::windows
