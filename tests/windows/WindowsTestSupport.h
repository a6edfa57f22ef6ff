#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>
#include <vector>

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

/** A Windows module the build made: its name and the path of the DLL inside its bundle, which is
    what JUCE 7.0.5's Windows VST3 host looks for (given the bundle folder it finds nothing). */
struct BuiltModule
{
    std::string name;
    const char* path;
};

/** The modules of this build, in the family's order. */
inline const std::vector<BuiltModule>& builtModules()
{
    static const std::vector<BuiltModule> modules {
#ifdef KO_MODULE_KOCOMPRESSOR
        { "KoCompressor", KO_MODULE_KOCOMPRESSOR },
#endif
#ifdef KO_MODULE_KOGATE
        { "KoGate", KO_MODULE_KOGATE },
#endif
#ifdef KO_MODULE_KODEESSER
        { "KoDeEsser", KO_MODULE_KODEESSER },
#endif
#ifdef KO_MODULE_KOEQ
        { "KoEQ", KO_MODULE_KOEQ },
#endif
    };
    return modules;
}

/** The built module of that name, or null. */
inline const BuiltModule* findBuiltModule (const std::string& name)
{
    for (const auto& module : builtModules())
        if (module.name == name)
            return &module;

    return nullptr;
}

} // namespace ko::tests::windows
