#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace ko::tests::windows
{

/** A path the build wrote into the test (or into its environment) as the build machine sees it:
    under Wine the build machine's root is drive Z:. Windows paths pass unchanged. */
inline juce::File fromBuildPath (const juce::String& path)
{
    if (path.startsWithChar ('/'))
        return juce::File ("Z:" + path.replaceCharacter ('/', '\\'));

    return juce::File (path);
}

/** A folder named by an environment variable of the test run; the working directory without one. */
inline juce::File folderFromEnvironment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr && *value != 0 ? fromBuildPath (value) : juce::File::getCurrentWorkingDirectory();
}

} // namespace ko::tests::windows
