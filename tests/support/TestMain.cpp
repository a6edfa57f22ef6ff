#include "core/dsp/simd/SimdLevel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace
{
/** KO_SIMD_LEVEL=scalar or sse runs the hot loops at that level, so that every version meets the
    same tests on a processor that has more. */
void limitSimdLevelFromEnvironment()
{
    using ko::core::simd::Level;
    const char* requested = std::getenv ("KO_SIMD_LEVEL");

    if (requested == nullptr)
        return;

    for (const auto level : { Level::scalar, Level::sse, Level::avx2 })
    {
        if (std::strcmp (requested, ko::core::simd::nameOf (level)) == 0)
        {
            ko::core::simd::limitLevel (level);
            std::cout << "Hot loops at level " << ko::core::simd::nameOf (ko::core::simd::activeLevel())
                      << " (asked for " << requested << ")" << std::endl;
            return;
        }
    }

    std::cerr << "KO_SIMD_LEVEL: unknown level " << requested << std::endl;
    std::exit (2);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    limitSimdLevelFromEnvironment();

    // Presets, logs and scale files go to a folder of this run, never to the user's own; named after
    // the process, so that tests started at once never share (and delete) one.
    juce::File appData;
    if (std::getenv ("APPDATA") == nullptr)
    {
        appData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("ko-tests-appdata-" + juce::String (getpid()), "", false);
        appData.createDirectory();
        setenv ("APPDATA", appData.getFullPathName().toRawUTF8(), 1);
    }

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    if (appData != juce::File())
        appData.deleteRecursively();

    return result;
}
