/*
 * Turns program counters into module file names and symbol names with offsets, using the DbgHelp
 * symbol handler of the current process that initialiseSymbols sets up once with undecorated
 * names, deferred module loads and line information.
 */
#include "core/platform/windows/WindowsHandles.h"

#include <dbghelp.h>

#include <algorithm>

namespace ko::core::platform
{

void initialiseSymbols()
{
    static bool initialised = false; // only the watchdog thread gets here

    if (initialised)
        return;

    // The flag is raised before the setup calls, so a failed SymInitialize is not tried again on
    // later captures.
    initialised = true;
    SymSetOptions (SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES);
    // TRUE makes the handler enumerate the modules already loaded, and deferred loading reads
    // their symbols only when first looked up.
    SymInitialize (GetCurrentProcess(), nullptr, TRUE);
}

struct SymbolResolver::State
{
};

SymbolResolver::SymbolResolver()
    : state (std::make_unique<State>())
{
}

SymbolResolver::~SymbolResolver() = default;

FrameSymbol SymbolResolver::describe (std::uint64_t pc, bool) const
{
    // Looked up at the program counter as the stack walk reports it, return addresses included.
    FrameSymbol result;

    HMODULE module = nullptr;
    constexpr DWORD byAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;

    // The address itself names the module. UNCHANGED_REFCOUNT leaves its reference count alone, so
    // no FreeLibrary is owed.
    if (GetModuleHandleExA (byAddress, reinterpret_cast<LPCSTR> (static_cast<std::uintptr_t> (pc)), &module))
    {
        char path[MAX_PATH] {};

        if (GetModuleFileNameA (module, path, MAX_PATH) > 0)
        {
            const std::string full (path);
            // For "C:\\dir\\a.dll" this keeps "a.dll". With no backslash, npos + 1 wraps to 0 and
            // the whole path is kept.
            result.module = full.substr (full.find_last_of ('\\') + 1);
        }
    }

    constexpr ULONG maxNameLength = 255;
    // SYMBOL_INFO is followed by room for a 255-character name, and MaxNameLen below tells
    // SymFromAddr that limit.
    alignas (SYMBOL_INFO) char buffer[sizeof (SYMBOL_INFO) + maxNameLength] {};
    auto* symbol = reinterpret_cast<SYMBOL_INFO*> (buffer);
    symbol->SizeOfStruct = sizeof (SYMBOL_INFO);
    symbol->MaxNameLen = maxNameLength;

    DWORD64 displacement = 0;

    if (SymFromAddr (GetCurrentProcess(), pc, &displacement, symbol))
    {
        // The clamp keeps the copy within the 255 characters the buffer holds.
        result.symbol.assign (symbol->Name, std::min<std::size_t> (symbol->NameLen, maxNameLength));
        result.displacement = displacement;
    }

    return result;
}

} // namespace ko::core::platform
