#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <unistd.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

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
