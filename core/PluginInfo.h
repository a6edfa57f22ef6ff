#pragma once

#include <juce_core/juce_core.h>

namespace ko::core
{

/** The plug-ins' maker: the folder under the user's application data that holds presets, logs and
    the interface scale, and the company hosts show. */
extern const char* const vendorName;

/** The version of every plug-in of this build, as the user sees it. */
extern const char* const buildVersion;

/** Who a plug-in is: handed to ProcessorBase by every plug-in's Processor. */
struct PluginInfo
{
    /** Plug-in name: returned by getName, names the preset folder and the session log. */
    juce::String name;

    /** Version text shown to the user, e.g. "1.0.0". */
    juce::String version;

    /** Version written into the host state; older states are migrated on restore. */
    int stateVersion = 1;

    /** True restricts the accepted bus layout to stereo. */
    bool stereoOnly = false;
};

/** A shipped plug-in's identity: its name, this build's version, the state version the shipped
    plug-ins write (2), and mono as well as stereo. */
PluginInfo shippedPluginInfo (const juce::String& name);

} // namespace ko::core
