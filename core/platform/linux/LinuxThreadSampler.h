#pragma once

#include "core/platform/Platform.h"

namespace ko::core::platform::detail
{

/** Binds the capture handler's functions and lets the unwinder set itself up, once per module, so that
    neither happens inside the handler. */
void prepareStackCapture();

} // namespace ko::core::platform::detail
