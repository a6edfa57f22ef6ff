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
    /** Returns the gain change in dB for an input level in dB (0 or negative). */
    float gainDb (float levelDb) const noexcept
    {
        const float over = levelDb - thresholdDb;
        const float slope = 1.0f / ratio - 1.0f;

        if (kneeDb <= 0.0f)
            return over > 0.0f ? slope * over : 0.0f;

        const float twiceOver = 2.0f * over;

        if (twiceOver <= -kneeDb)
            return 0.0f;

        if (twiceOver < kneeDb)
        {
            const float intoKnee = over + kneeDb / 2.0f;
            return slope * (intoKnee * intoKnee) / (2.0f * kneeDb);
        }

        return slope * over;
    }

    /** Level in dB above which the gain is reduced. */
    float thresholdDb = -18.0f;

    /** Input dB per output dB above the threshold; 1 means no change. */
    float ratio = 4.0f;

    /** Width of the soft knee in dB, centred on the threshold; 0 or less gives a hard knee. */
    float kneeDb = 6.0f;
};

} // namespace ko::core
