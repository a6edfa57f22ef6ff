/*
 * Runs the equaliser's audio path. The constructor caches the atomics behind the five parameters,
 * and prepare() sets up the four filters and the bypass crossfade. Each process() reads the
 * parameters once, retunes the filters and hands the active ones to processCascade as one chain,
 * between the two meters and the bypass mix.
 */
#include "Processor.h"

#include "FilterCascade.h"
#include "FilterSettings.h"
#include "Parameters.h"
#include "core/RawParameterValue.h"

#include <algorithm>

namespace ko::plugins::koeq
{

namespace
{
using ko::core::StateVariableFilter;
} // namespace

// The cached pointers let readSettings() load values without looking up IDs on the audio thread;
// the IDs must match createParameterLayout().
Processor::Processor()
    : ProcessorBase (ko::core::shippedPluginInfo ("KoEQ"), createParameterLayout(), createFactoryPresets())
{
    auto& apvts = getStateManager().apvts;
    hpfValue = ko::core::rawParameterValue (apvts, "hpf");
    lowGainValue = ko::core::rawParameterValue (apvts, "lowGain");
    midGainValue = ko::core::rawParameterValue (apvts, "midGain");
    midFreqValue = ko::core::rawParameterValue (apvts, "midFreq");
    highGainValue = ko::core::rawParameterValue (apvts, "highGain");
}

Processor::~Processor() = default;

void Processor::prepare (double sampleRate, int maximumBlockSize)
{
    for (auto* filter : { &hpfFilter, &lowShelfFilter, &bellFilter, &highShelfFilter })
        filter->prepare (sampleRate, 2);

    // Starting from false, a high-pass set to 20 Hz skips the reset branch, and one set higher
    // gets its design on this call.
    hpfActive = false;
    updateFilters (readSettings());
    smoothBypass.prepare (sampleRate, 2, 0, maximumBlockSize);
    setLatencySamples (0);
    preparedSampleRate.store (sampleRate);
}

Processor::Settings Processor::readSettings() const noexcept
{
    using ko::core::readParameter;
    return { readParameter (hpfValue), readParameter (lowGainValue), readParameter (midGainValue),
             readParameter (midFreqValue), readParameter (highGainValue) };
}

void Processor::updateFilters (const Settings& settings) noexcept
{
    using Type = StateVariableFilter::Type;

    const float hpf = settings.hpfHz;
    // For example, 20 Hz is not above hpfOnAboveHz and leaves the high-pass out, while 90 Hz puts
    // it in.
    const bool active = hpf > hpfOnAboveHz;

    // Each filter's corner is held below Nyquist at its own sample rate.
    const auto cutoffFor = [] (const StateVariableFilter& filter, float frequencyHz)
    { return StateVariableFilter::clampCutoff (frequencyHz, filter.sampleRate); };

    // A switched-out high-pass keeps its last design; its states are cleared only on the update
    // that switches it out, so a later switch-in starts from zeroed states.
    if (active)
        hpfFilter.setDesign (Type::HighPass, cutoffFor (hpfFilter, hpf), hpfQ, 0.0f);
    else if (hpfActive)
        hpfFilter.reset();

    hpfActive = active;

    lowShelfFilter.setDesign (Type::LowShelf, cutoffFor (lowShelfFilter, lowShelfHz), bandQ, settings.lowGainDb);
    bellFilter.setDesign (Type::Bell, cutoffFor (bellFilter, settings.midFreqHz), bandQ, settings.midGainDb);
    highShelfFilter.setDesign (Type::HighShelf, cutoffFor (highShelfFilter, highShelfHz), bandQ, settings.highGainDb);
}

void Processor::process (juce::AudioBuffer<float>& buffer)
{
    // pushDry keeps the unfiltered input, and the output meter reads before the bypass mix, so it
    // shows the filtered signal even while bypassed.
    inputMeter.measure (buffer);
    smoothBypass.pushDry (buffer);
    updateFilters (readSettings());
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

    // Channels past the second pass through unfiltered; a buffer with no channels returns after
    // the non-finite states are cleared.
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    if (numChannels == 0)
        return;

    // Each filter's output depends only on its own input sequence, so running the chain as one
    // pipeline gives exactly what passing each sample through the filters in turn gives.
    StateVariableFilter* const withHpf[] { &hpfFilter, &lowShelfFilter, &bellFilter, &highShelfFilter };
    // Leaving out the high-pass offsets the array by one, so the chain starts at the low shelf and
    // holds three filters.
    StateVariableFilter* const* const chain = hpfActive ? withHpf : withHpf + 1;
    const int chainLength = hpfActive ? 4 : 3;

    // A mono buffer passes null as the right channel.
    processCascade (chain, chainLength, buffer.getWritePointer (0),
                    numChannels > 1 ? buffer.getWritePointer (1) : nullptr, buffer.getNumSamples());
}

} // namespace ko::plugins::koeq
