// The compressor's hot loops in every version against the plain one, on programme material that
// compresses hard, with and without the detector high-pass and the parallel mix: the same output,
// bit for bit (every version rounds its recursions and conversions exactly as the plain one).

#include "CompressorUnderTest.h"
#include "LevelAgreement.h"
#include "PluginChecks.h"

#include <iostream>

namespace
{
using ko::plugins::kocompressor::Processor;

struct LevelCase
{
    const char* name;
    float thresholdDb, ratio, attackMs, releaseMs, makeupDb, autoMakeup, mix, scHpfHz;
};

class KoCompressorLevels : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P (KoCompressorLevels, EveryVersionGivesThePlainOnesOutput)
{
    const auto& c = GetParam();
    const auto input = ko::tests::compressor::programme (48000 * 3, 48000.0, 5);

    const float difference = ko::tests::largestDifferenceFromPlainLevel (
        [&c]
        {
            auto processor = std::make_unique<Processor>();
            for (const auto& [id, value] :
                 { std::pair { "threshold", c.thresholdDb }, std::pair { "ratio", c.ratio },
                   std::pair { "attack", c.attackMs }, std::pair { "release", c.releaseMs },
                   std::pair { "makeup", c.makeupDb }, std::pair { "autoMakeup", c.autoMakeup },
                   std::pair { "mix", c.mix }, std::pair { "scHpf", c.scHpfHz } })
                ko::tests::setParameter (*processor, id, value);
            return processor;
        },
        input, 48000.0, 256);

    RecordProperty ("largestDifference", std::to_string (difference));
    std::cout << c.name << ": largest difference from the plain version " << difference << std::endl;
    EXPECT_EQ (difference, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (
    Settings, KoCompressorLevels,
    ::testing::Values (LevelCase { "Default", -18.0f, 4.0f, 10.0f, 150.0f, 0.0f, 0.0f, 100.0f, 20.0f },
                       LevelCase { "Busy", -35.0f, 8.0f, 1.0f, 80.0f, 4.0f, 1.0f, 70.0f, 150.0f }),
    [] (const auto& test) { return std::string (test.param.name); });

} // namespace
