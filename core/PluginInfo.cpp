#include "core/PluginInfo.h"

namespace ko::core
{

// Both come from the build, which gives the modules' own version and company the same values.
const char* const vendorName = KO_VENDOR_NAME;
const char* const buildVersion = KO_VERSION;

} // namespace ko::core
