#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <windows.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Presets, logs and scale files go to a folder of this run, never to the user's own.
    const auto appData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("ko-windows-tests-appdata", "", false);
    appData.createDirectory();
    SetEnvironmentVariableW (L"APPDATA", appData.getFullPathName().toWideCharPointer());

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    appData.deleteRecursively();
    return result;
}
