#include "core/PluginInfo.h"

namespace ko::core
{

// Both come from the build, which gives the modules' own version and company the same values.
const char* const vendorName = KO_VENDOR_NAME;
const char* const buildVersion = KO_VERSION;

PluginInfo shippedPluginInfo (const juce::String& name)
{
    PluginInfo info;
    info.name = name;
    info.version = buildVersion;
    info.stateVersion = 2;
    info.stereoOnly = false;
    return info;
}

} // namespace ko::core
