#include "core/platform/windows/WindowsHandles.h"

#include <shlobj.h>

#include <algorithm>
#include <vector>

namespace ko::core::platform
{

namespace
{

/** An environment variable's value, or nothing when it is unset or empty. */
std::optional<juce::String> environmentValue (const wchar_t* name)
{
    const DWORD size = GetEnvironmentVariableW (name, nullptr, 0);

    if (size <= 1)
        return std::nullopt;

    std::vector<wchar_t> value (size);
    const DWORD length = GetEnvironmentVariableW (name, value.data(), size);

    if (length == 0 || length >= size)
        return std::nullopt;

    return juce::String (value.data(), static_cast<size_t> (length));
}

} // namespace

std::optional<juce::File> applicationDataFolder()
{
    if (const auto appData = environmentValue (L"APPDATA"))
        return juce::File::isAbsolutePath (*appData) ? juce::File (*appData)
                                                     : juce::File::getCurrentWorkingDirectory().getChildFile (*appData);

    // The roaming application-data folder, looked up without creating it: the shell reports a
    // missing folder as a failure, and only an existing one counts.
    wchar_t path[MAX_PATH] {};

    if (SHGetFolderPathW (nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK || path[0] == 0)
        return std::nullopt;

    const juce::File folder { juce::String (path) };

    if (!folder.isDirectory())
        return std::nullopt;

    return folder;
}

std::FILE* openFile (const std::string& utf8Path, const char* mode)
{
    // The narrow calls would read the path in the ANSI code page, which cannot hold every name.
    const auto path = juce::String::fromUTF8 (utf8Path.c_str());
    const auto wideMode = juce::String (mode);
    return _wfopen (path.toWideCharPointer(), wideMode.toWideCharPointer());
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maxBytes)
{
    const auto handle = detail::adopt (CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size {};

    // Only files on disk: no pipes, consoles or devices.
    if (handle == nullptr || GetFileType (handle.get()) != FILE_TYPE_DISK || !GetFileSizeEx (handle.get(), &size) ||
        size.QuadPart < 0 || static_cast<std::uint64_t> (size.QuadPart) > maxBytes)
        return std::nullopt;

    // The reading stops one byte past the cap, so a file that grows meanwhile cannot take more.
    juce::MemoryBlock data (static_cast<std::size_t> (size.QuadPart) + 1);
    std::size_t total = 0;

    for (;;)
    {
        if (total == data.getSize())
            data.setSize (std::min (data.getSize() * 2, maxBytes + 1));

        const auto chunk = static_cast<DWORD> (std::min<std::size_t> (data.getSize() - total, 1u << 20));
        DWORD got = 0;

        if (!ReadFile (handle.get(), static_cast<char*> (data.getData()) + total, chunk, &got, nullptr))
            return std::nullopt;

        if (got == 0)
            break;

        total += got;

        if (total > maxBytes)
            return std::nullopt;
    }

    data.setSize (total);
    return data;
}

} // namespace ko::core::platform
