#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ko::core
{

/** What a raw parameter link reads when the tree does not hold its id: 0, never written.
    One per module. */
inline std::atomic<float> missingParameterValue { 0.0f };

/** The tree's raw value (in parameter units) of that id, or missingParameterValue; never null.
    Bound once per processor or view, read once per block. */
inline std::atomic<float>* rawParameterValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    auto* value = apvts.getRawParameterValue (id);
    return value != nullptr ? value : &missingParameterValue;
}

/** The value behind a raw parameter link now. Relaxed: each parameter is a value of its own, and a
    block or a view may see one edit before another. */
inline float readParameter (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed);
}

} // namespace ko::core
