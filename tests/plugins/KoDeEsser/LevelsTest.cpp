// The de-esser's hot loops in every version against the plain one, on programme material with
// sibilant bursts: the SSE version gives the same output; the AVX2 version's detector and gain
// envelope round once per step with fused multiply-adds, which keeps it far below -120 dB of full
// scale from the plain one (about -135 dB here).

#include "DeEsserUnderTest.h"
#include "LevelAgreement.h"

#include <iostream>

namespace
{
using ko::plugins::kodeesser::Processor;

TEST (KoDeEsserLevels, EveryVersionWithin120DbOfThePlainOne)
{
    const auto input = ko::tests::deesser::programme (2, 48000 * 3, 48000.0, 5);

    for (const float thresholdDb : { -35.0f, -50.0f })
    {
        const float difference = ko::tests::largestDifferenceFromPlainLevel (
            [thresholdDb]
            {
                auto processor = std::make_unique<Processor>();
                ko::tests::setParameter (*processor, "freq", 6000.0f);
                ko::tests::setParameter (*processor, "threshold", thresholdDb);
                ko::tests::setParameter (*processor, "range", 18.0f);
                return processor;
            },
            input, 48000.0, 256);

        std::cout << "threshold " << thresholdDb << " dB: largest difference from the plain version " << difference
                  << std::endl;
        EXPECT_LT (difference, 1.0e-6f) << thresholdDb;

        if (ko::core::simd::supportedLevel() == ko::core::simd::Level::sse)
        {
            EXPECT_EQ (difference, 0.0f);
        }
    }
}

} // namespace
