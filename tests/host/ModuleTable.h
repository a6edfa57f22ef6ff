#pragma once

#include <vector>

namespace ko::tests::host
{

/** What a host must find in one built module. */
struct ModuleIdentity
{
    const char* sharedObject;
    const char* name;
    const char* pluginCode;
    const char* category;
    const char* parameterNames;
};

/** The test plug-in module, which only the tests load. */
inline const ModuleIdentity testModule { KO_MODULE_KOTESTPLUGIN, "KoTestPlugin", "KoTp", "Fx|Dynamics",
                                         "Gain,Time,Cutoff,Mix,Ratio,Enabled,Bypass" };

/** The shipped modules of this build, in the family's order. */
inline const std::vector<ModuleIdentity>& shippedModules()
{
    static const std::vector<ModuleIdentity> modules {
#ifdef KO_MODULE_KOCOMPRESSOR
        { KO_MODULE_KOCOMPRESSOR, "KoCompressor", "VaVi", "Fx|Dynamics",
          "Threshold,Ratio,Attack,Release,Makeup,Auto Makeup,Mix,SC Filter,Bypass" },
#endif
#ifdef KO_MODULE_KOGATE
        { KO_MODULE_KOGATE, "KoGate", "RaRo", "Fx|Dynamics", "Threshold,Attack,Hold,Release,Range,SC Filter,Bypass" },
#endif
#ifdef KO_MODULE_KODEESSER
        { KO_MODULE_KODEESSER, "KoDeEsser", "KoDs", "Fx|Dynamics", "Frequency,Threshold,Range,Listen,Bypass" },
#endif
#ifdef KO_MODULE_KOEQ
        { KO_MODULE_KOEQ, "KoEQ", "KoEq", "Fx|EQ", "HPF,Low,Mid,Mid Freq,High,Bypass" },
#endif
    };
    return modules;
}

} // namespace ko::tests::host
