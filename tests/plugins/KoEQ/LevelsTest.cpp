// The equaliser in every version of the hot loops against the plain one: the same output, bit for
// bit (every version runs the filters' own step).

#include "EqUnderTest.h"
#include "LevelAgreement.h"

#include <iostream>

namespace
{
using ko::plugins::koeq::Processor;

TEST (KoEQLevels, EveryVersionGivesThePlainOnesOutput)
{
    const auto input = ko::tests::koeq::noiseBuffer (2, 48000, 5);

    for (const float hpf : { 20.0f, 80.0f })
    {
        const float difference = ko::tests::largestDifferenceFromPlainLevel (
            [hpf]
            {
                auto processor = std::make_unique<Processor>();
                ko::tests::setParameter (*processor, "hpf", hpf);
                ko::tests::setParameter (*processor, "lowGain", 4.0f);
                ko::tests::setParameter (*processor, "midGain", -6.0f);
                ko::tests::setParameter (*processor, "midFreq", 1500.0f);
                ko::tests::setParameter (*processor, "highGain", 3.0f);
                return processor;
            },
            input, 48000.0, 256);

        std::cout << "hpf " << hpf << ": largest difference from the plain version " << difference << std::endl;
        EXPECT_EQ (difference, 0.0f) << hpf;
    }
}

} // namespace
