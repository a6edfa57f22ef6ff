#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <windows.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Presets, logs and scale files go to a folder of this run, never to the user's own; named after
    // the process, so that tests started at once never share (and delete) one.
    const auto appData =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getNonexistentChildFile ("ko-windows-tests-appdata-" +
                                          juce::String (static_cast<juce::uint32> (GetCurrentProcessId())),
                                      "", false);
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
