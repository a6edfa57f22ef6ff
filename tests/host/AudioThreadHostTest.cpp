// What each shipped module does on the host's audio thread: no allocation in any block, whatever
// the host automates.

#include "AllocationCounter.h"
#include "HostSupport.h"
#include "ModuleTable.h"

#include <cmath>
#include <string>
#include <thread>

namespace
{
using namespace ko::tests::host;

class AudioThread : public ::testing::TestWithParam<ModuleIdentity>
{
};

struct Counted
{
    std::size_t allocations = 0;
    std::size_t firstSize = 0;
};

// Every parameter moves in every block, the bypass switches every 20 blocks (so its crossfade runs
// both ways), and the audio thread counts what the host's process calls allocate, the module's
// wrapper and processor included.
TEST_P (AudioThread, AllocatesNothingWhileEveryParameterIsAutomated)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256, numBlocks = 400;
    const LoadedModule module (GetParam().sharedObject);
    auto instance = module.create (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);

    const auto source = sine (2, blockSize * numBlocks, 330.0, sampleRate, 0.7f);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto& parameters = instance->getParameters();
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    const auto automate = [&] (int b)
    {
        for (int p = 0; p < parameters.size(); ++p)
            if (parameters[p] != bypass)
                parameters[p]->setValue (static_cast<float> (std::fmod (0.05 + 0.37 * p + 0.013 * b, 1.0)));

        bypass->setValue ((b / 20) % 2 == 1 ? 1.0f : 0.0f);
    };

    Counted counted;
    std::thread audioThread (
        [&]
        {
            // In the first call on a thread, JUCE's host fills its own channel lists and the dynamic
            // loader gives the module's thread-local variables their memory. A call without samples
            // that carries parameter changes lets both happen before counting starts.
            juce::AudioBuffer<float> empty (2, 0);
            automate (numBlocks);
            instance->processBlock (empty, midi);

            const AllocationCounter counter;

            for (int b = 0; b < numBlocks; ++b)
            {
                automate (b);

                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, source, ch, b * blockSize, blockSize);

                instance->processBlock (block, midi);
            }

            counted = { counter.count(), counter.firstSize() };
        });
    audioThread.join();

    EXPECT_EQ (counted.allocations, 0u) << "the first one of " << counted.firstSize << " bytes";
}

INSTANTIATE_TEST_SUITE_P (Modules, AudioThread, ::testing::ValuesIn (shippedModules()),
                          [] (const auto& row) { return std::string (row.param.name); });

} // namespace
