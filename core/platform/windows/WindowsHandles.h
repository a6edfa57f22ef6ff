#pragma once

#include "core/platform/Platform.h"

// Every file of this folder includes <windows.h> through here, ahead of the system headers that need it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <type_traits>

namespace ko::core::platform::detail
{

struct HandleCloser
{
    void operator() (HANDLE handle) const noexcept { CloseHandle (handle); }
};

using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

/** Owns a handle; the calls that report failure as INVALID_HANDLE_VALUE give an empty one. */
inline UniqueHandle adopt (HANDLE handle)
{
    return UniqueHandle (handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

} // namespace ko::core::platform::detail
