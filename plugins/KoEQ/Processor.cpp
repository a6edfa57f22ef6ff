#include "Processor.h"

#include "FilterCascade.h"
#include "Parameters.h"
#include "core/RawParameterValue.h"

#include <algorithm>

namespace ko::plugins::koeq
{

namespace
{
using ko::core::StateVariableFilter;

/** Above this the high-pass is in the chain; at the bottom of its range it is switched out. */
constexpr float hpfOnAboveHz = 20.05f;

constexpr float hpfQ = 0.707f;
constexpr float bandQ = 0.7f;
constexpr float lowShelfHz = 100.0f;
constexpr float highShelfHz = 8000.0f;
constexpr float lowestCutoffHz = 5.0f;

/** The highest corner the filter allows at its sample rate. */
float highestCutoff (const StateVariableFilter& filter) noexcept
{
    return static_cast<float> (0.49 * filter.sampleRate);
}

/** The frequency kept between 5 Hz and 0.49 times the filter's sample rate. */
float clampedCutoff (const StateVariableFilter& filter, float frequency) noexcept
{
    return frequency < lowestCutoffHz ? lowestCutoffHz : std::min (highestCutoff (filter), frequency);
}

/** Sets the design and recomputes the coefficients. They are a pure function of the design and
    the sample rate, so an unchanged design keeps the coefficients it already has. */
void retune (StateVariableFilter& filter, StateVariableFilter::Type type, float cutoffHz, float q,
             float gainDb) noexcept
{
    if (filter.type == type && filter.cutoffHz == cutoffHz && filter.q == q && filter.gainDb == gainDb)
        return;

    filter.type = type;
    filter.cutoffHz = cutoffHz;
    filter.q = q;
    filter.gainDb = gainDb;
    filter.updateCoefficients();
}
} // namespace

Processor::Processor()
    : ProcessorBase ({ "KoEQ", "1.0.0", 2, false }, createParameterLayout(), createFactoryPresets())
{
    auto& apvts = getStateManager().apvts;
    hpfValue = ko::core::rawParameterValue (apvts, "hpf");
    lowGainValue = ko::core::rawParameterValue (apvts, "lowGain");
    midGainValue = ko::core::rawParameterValue (apvts, "midGain");
    midFreqValue = ko::core::rawParameterValue (apvts, "midFreq");
    highGainValue = ko::core::rawParameterValue (apvts, "highGain");
}

Processor::~Processor() = default;

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void Processor::prepare (double sampleRate, int maximumBlockSize)
{
    for (auto* filter : { &hpfFilter, &lowShelfFilter, &bellFilter, &highShelfFilter })
        filter->prepare (sampleRate, 2);

    hpfActive = false;
    updateFilters();
    smoothBypass.prepare (sampleRate, 2, 0, maximumBlockSize);
    setLatencySamples (0);
}

void Processor::updateFilters() noexcept
{
    using Type = StateVariableFilter::Type;

    const float hpf = hpfValue->load (std::memory_order_relaxed);
    const bool active = hpf > hpfOnAboveHz;

    if (active)
        retune (hpfFilter, Type::HighPass, clampedCutoff (hpfFilter, hpf), hpfQ, 0.0f);
    else if (hpfActive)
        hpfFilter.reset();

    hpfActive = active;

    retune (lowShelfFilter, Type::LowShelf, std::min (highestCutoff (lowShelfFilter), lowShelfHz), bandQ,
            lowGainValue->load (std::memory_order_relaxed));

    const float midFreq = midFreqValue->load (std::memory_order_relaxed);
    retune (bellFilter, Type::Bell, clampedCutoff (bellFilter, midFreq), bandQ,
            midGainValue->load (std::memory_order_relaxed));

    retune (highShelfFilter, Type::HighShelf, std::min (highestCutoff (highShelfFilter), highShelfHz), bandQ,
            highGainValue->load (std::memory_order_relaxed));
}

void Processor::process (juce::AudioBuffer<float>& buffer)
{
    inputMeter.measure (buffer);
    smoothBypass.pushDry (buffer);
    updateFilters();
    filterChannels (buffer);
    outputMeter.measure (buffer);
    smoothBypass.mix (buffer, isBypassed());
}

void Processor::filterChannels (juce::AudioBuffer<float>& buffer) noexcept
{
    // A non-finite sample leaves the states it passed non-finite; clearing them here lets the
    // chain recover with the first finite block.
    for (auto* filter : { &hpfFilter, &lowShelfFilter, &bellFilter, &highShelfFilter })
        filter->resetIfNonFinite();

    const int numChannels = std::min (buffer.getNumChannels(), 2);
    if (numChannels == 0)
        return;

    // Each filter's output depends only on its own input sequence, so running the chain as one
    // pipeline gives exactly what passing each sample through the filters in turn gives.
    StateVariableFilter* const withHpf[] { &hpfFilter, &lowShelfFilter, &bellFilter, &highShelfFilter };
    StateVariableFilter* const* const chain = hpfActive ? withHpf : withHpf + 1;
    const int chainLength = hpfActive ? 4 : 3;

    processCascade (chain, chainLength, buffer.getWritePointer (0),
                    numChannels > 1 ? buffer.getWritePointer (1) : nullptr, buffer.getNumSamples());
}

} // namespace ko::plugins::koeq
