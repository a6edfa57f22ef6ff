// The gate in every version of the hot loops against the plain one, on programme material that
// opens and closes it, with and without the detector high-pass: the same output, bit for bit (its
// recursions round exactly as written in every version). Blocks of odd sizes and a lookahead of 66
// samples at 44.1 kHz reach the loop's stretches that are no whole vector and its lookahead
// wrapping inside one; a mono block runs the left channel alone.

#include "GateUnderTest.h"
#include "LevelAgreement.h"

#include <iostream>

namespace
{
using ko::plugins::kogate::Processor;

struct LevelsCase
{
    double sampleRate;
    int blockSize;
    int channels;
};

TEST (KoGateLevels, EveryVersionGivesThePlainOnesOutput)
{
    for (const auto& setup :
         { LevelsCase { 48000.0, 256, 2 }, LevelsCase { 44100.0, 17, 2 }, LevelsCase { 44100.0, 255, 1 } })
    {
        const auto input =
            ko::tests::kogate::programme (setup.channels, static_cast<int> (setup.sampleRate) * 3, setup.sampleRate, 5);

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
                input, setup.sampleRate, setup.blockSize);

            std::cout << setup.sampleRate << " Hz, blocks of " << setup.blockSize << ", " << setup.channels
                      << " channel(s), scHpf " << scHpf << ": largest difference from the plain version " << difference
                      << std::endl;
            EXPECT_EQ (difference, 0.0f) << setup.sampleRate << " " << setup.blockSize << " " << scHpf;
        }
    }
}

} // namespace
