// The gate in every version of the hot loops against the plain one, on programme material that
// opens and closes it, with and without the detector high-pass: the same output, bit for bit (its
// recursions round exactly as written in every version).

#include "GateUnderTest.h"
#include "LevelAgreement.h"

#include <iostream>

namespace
{
using ko::plugins::kogate::Processor;

TEST (KoGateLevels, EveryVersionGivesThePlainOnesOutput)
{
    const auto input = ko::tests::kogate::programme (2, 48000 * 3, 48000.0, 5);

    for (const float scHpf : { 20.0f, 150.0f })
    {
        const float difference = ko::tests::largestDifferenceFromPlainLevel (
            [scHpf]
            {
                auto processor = std::make_unique<Processor>();
                ko::tests::setParameter (*processor, "threshold", -35.0f);
                ko::tests::setParameter (*processor, "scHpf", scHpf);
                return processor;
            },
            input, 48000.0, 256);

        std::cout << "scHpf " << scHpf << ": largest difference from the plain version " << difference << std::endl;
        EXPECT_EQ (difference, 0.0f) << scHpf;
    }
}

} // namespace
