#pragma once

#include "core/OffFrequency.h"
#include "core/dsp/StateVariableFilter.h"

namespace ko::core
{

/** The switchable high-pass in a dynamics processor's detector path, with its 10 ms blend.

    Set above onAboveHz, the detector hears the input high-passed at that frequency; at the bottom
    of the range ("off") it hears the plain input. A switch crossfades between the two over 10 ms:
    the detector input is x + (h - x) * blend, where h is the filtered sample and the blend moves
    toward 1 (on) or 0 (off) by 1 / (0.01 * sample rate) per sample. The filter starts from rest each
    time it is switched on, follows the frequency while on, keeps its tuning and states while off,
    and runs only while the blend is above 0. The audio itself never passes through it.

    Call prepare() from the processor's prepare, beginBlock() once per block with the parameter
    value, then process() on the block's samples in order, in stretches of any length. Only
    prepare() allocates.
*/
class DetectorHighPass
{
public:
    /** Above this frequency the filter is on; the parameter's minimum, 20 Hz, reads "off". */
    static constexpr float onAboveHz = switchedOnAboveHz (20.0f);

    static constexpr float q = StateVariableFilter::roundedButterworthQ;

    /** How long the blend takes to cross from 0 to 1 or back, in seconds. */
    static constexpr double blendSeconds = 0.01;

    /** What the detector hears over a stretch of samples: a left and a right signal. */
    struct Input
    {
        const float* left;
        const float* right;
    };

    /** Prepares the filter for two channels at sampleRate (states zeroed) and tunes it to
        frequencyHz; the filter counts as switched off, and the blend is set at once, without a
        fade: 1 when frequencyHz would switch the filter on, otherwise 0. */
    void prepare (double sampleRate, float frequencyHz);

    /** Once per block, before process(): above onAboveHz the filter is switched on (states zeroed
        when it was off) and retuned; otherwise it is switched off and keeps its tuning and states.
        The blend then moves toward 1 or 0 accordingly. */
    void beginBlock (float frequencyHz) noexcept;

    /** Forms the detector input for the next numSamples samples of left and right (right null for
        a mono block: the detector then hears the left signal on both sides).

        While the filter is off and faded out, that is the input itself, handed back without a copy;
        otherwise it is written to detectorLeft (and, for a stereo block, detectorRight), each of
        numSamples values, and those are handed back.
    */
    Input process (const float* left, const float* right, float* detectorLeft, float* detectorRight,
                   int numSamples) noexcept;

    /** Zeroes the filter's states if a NaN or an infinity reached them, and says whether it did.
        Owners call this once per block, before processing. */
    bool resetIfNonFinite() noexcept { return filter.resetIfNonFinite(); }

    /** True while the filter is switched on (since the last beginBlock()). */
    bool isOn() const noexcept { return on; }

    /** The share of the filtered signal in the detector input, 0 to 1. */
    float getBlend() const noexcept { return blend; }

    /** The high-pass itself, channel 0 for the left signal and 1 for the right. */
    StateVariableFilter filter;

private:
    void tune (float frequencyHz) noexcept;

    bool on = false;
    float blend = 0.0f;
    float blendStep = 0.0f;
};

} // namespace ko::core
