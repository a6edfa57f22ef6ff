#include "core/platform/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace ko::core::platform
{

std::optional<juce::File> applicationDataFolder()
{
    if (const char* appData = std::getenv ("APPDATA"); appData != nullptr && *appData != 0)
    {
        const juce::String path = juce::String::fromUTF8 (appData);
        return juce::File::isAbsolutePath (path) ? juce::File (path)
                                                 : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // Like the shell's special-folder lookup on Windows: the system's folder counts only when it exists.
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    if (folder.getFullPathName().isEmpty() || folder == juce::File ("/") || !folder.isDirectory())
        return std::nullopt;

    return folder;
}

std::FILE* openFile (const std::string& utf8Path, const char* mode)
{
    return std::fopen (utf8Path.c_str(), mode);
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maxBytes)
{
    // Not blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return std::nullopt;

    struct stat info
    {
    };
    std::optional<juce::MemoryBlock> content;

    if (fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && static_cast<std::uint64_t> (info.st_size) <= maxBytes)
    {
        // The size is only a hint (files under /proc report 0): the reading stops one byte past the cap.
        juce::MemoryBlock data (std::max<std::size_t> (static_cast<std::size_t> (info.st_size), 1) + 1);
        std::size_t total = 0;

        for (;;)
        {
            if (total == data.getSize())
                data.setSize (std::min (data.getSize() * 2, maxBytes + 1));

            const auto got = read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
            {
                if (got == 0)
                {
                    data.setSize (total);
                    content = std::move (data);
                }

                break;
            }

            total += static_cast<std::size_t> (got);

            if (total > maxBytes)
                break;
        }
    }

    close (fd);
    return content;
}

} // namespace ko::core::platform
