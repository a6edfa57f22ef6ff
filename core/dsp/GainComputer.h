#pragma once

namespace ko::core
{

/** The static gain curve of a downward compressor: threshold, ratio and knee, all in dB.

    The soft knee is a quadratic that meets the flat part and the sloped part at the knee's
    edges, threshold - kneeDb / 2 and threshold + kneeDb / 2. A plain value type; the owner writes
    the fields directly and keeps ratio at 1 or above, so the result is never positive.
*/
class GainComputer
{
public:
    /** Returns the gain change in dB for an input level in dB (0 or negative).

        Every candidate is computed and the result picked by selects rather than branches: on real
        material the level moves between the curve's regions from sample to sample, and a loop
        over a whole block of levels vectorises. Inline, so such loops can call it directly.
    */
    float gainDb (float levelDb) const noexcept
    {
        const float over = levelDb - thresholdDb;
        const float slope = 1.0f / ratio - 1.0f;
        const float aboveKnee = slope * over;

        // Hard knee: reduction from the threshold on.
        const float hardKnee = over > 0.0f ? aboveKnee : 0.0f;

        // Soft knee: 0 below it, the quadratic inside it, the straight line above it.
        const float twiceOver = 2.0f * over;
        const float intoKnee = over + kneeDb / 2.0f;
        const float insideKnee = slope * (intoKnee * intoKnee) / (2.0f * kneeDb);
        const float compressed = twiceOver < kneeDb ? insideKnee : aboveKnee;
        const float softKnee = twiceOver <= -kneeDb ? 0.0f : compressed;

        return kneeDb <= 0.0f ? hardKnee : softKnee;
    }

    /** Level in dB above which the gain is reduced. */
    float thresholdDb = -18.0f;

    /** Input dB per output dB above the threshold; 1 means no change. */
    float ratio = 4.0f;

    /** Width of the soft knee in dB, centred on the threshold; 0 or less gives a hard knee. */
    float kneeDb = 6.0f;
};

} // namespace ko::core
