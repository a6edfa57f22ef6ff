#include "core/platform/windows/WindowsHandles.h"

#include <dbghelp.h>

namespace ko::core::platform
{

namespace
{

using MiniDumpWriteDumpFunction = BOOL (WINAPI*) (HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                                  PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

/** The dump writer, looked up when a dump is due rather than bound at load time. */
MiniDumpWriteDumpFunction findMiniDumpWriter()
{
    const HMODULE library = LoadLibraryA ("dbghelp.dll"); // kept loaded

    if (library == nullptr)
        return nullptr;

    return reinterpret_cast<MiniDumpWriteDumpFunction> (
        reinterpret_cast<void*> (GetProcAddress (library, "MiniDumpWriteDump")));
}

} // namespace

bool writeProcessDump (const juce::File& file, std::uint64_t, const std::vector<ThreadCapture>&)
{
    // A minidump holds every thread's registers and stack memory itself.
    const auto writeDump = findMiniDumpWriter();

    if (writeDump == nullptr)
        return false;

    const auto dumpFile = detail::adopt (CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0,
                                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));

    if (dumpFile == nullptr)
        return false;

    // The outcome is not checked: whatever was written is kept for diagnosis.
    writeDump (GetCurrentProcess(), GetCurrentProcessId(), dumpFile.get(), MiniDumpWithThreadInfo, nullptr, nullptr,
               nullptr);
    return true;
}

} // namespace ko::core::platform
