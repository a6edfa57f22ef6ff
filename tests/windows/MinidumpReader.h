#pragma once

// Reads the parts of a minidump file the tests look at, straight from the bytes (the layout is
// Windows' documented MINIDUMP_* records), without the debugging-help library that wrote it.

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace ko::tests::windows
{

struct MinidumpThread
{
    std::uint32_t id = 0;
    std::uint64_t stackStart = 0;
    std::uint32_t stackSize = 0;
    std::uint32_t contextSize = 0;
    std::optional<std::uint64_t> instructionPointer; // from the x64 CONTEXT, when stored
};

struct Minidump
{
    std::uint32_t streamCount = 0;
    std::vector<std::uint32_t> streamTypes;
    std::vector<MinidumpThread> threads; // empty without a thread list stream
    bool hasThreadList = false;
};

namespace detail
{
template <typename T>
bool readAt (const std::vector<std::uint8_t>& bytes, std::uint64_t offset, T& value)
{
    if (offset + sizeof (T) > bytes.size())
        return false;

    std::memcpy (&value, bytes.data() + offset, sizeof (T));
    return true;
}
} // namespace detail

constexpr std::uint32_t minidumpSignature = 0x504D444D; // "MDMP"
constexpr std::uint32_t threadListStream = 3;
constexpr std::size_t x64ContextRipOffset = 0xF8;

/** The header, the stream directory and the thread list; nothing when the bytes are no minidump. */
inline std::optional<Minidump> readMinidump (const std::vector<std::uint8_t>& bytes)
{
    using detail::readAt;

    std::uint32_t signature = 0, version = 0, streamCount = 0, directoryRva = 0;

    if (!readAt (bytes, 0, signature) || signature != minidumpSignature || !readAt (bytes, 4, version) ||
        (version & 0xFFFF) != 0xA793 || !readAt (bytes, 8, streamCount) || !readAt (bytes, 12, directoryRva))
        return std::nullopt;

    Minidump dump;
    dump.streamCount = streamCount;

    for (std::uint32_t i = 0; i < streamCount; ++i)
    {
        // MINIDUMP_DIRECTORY: type, then location (size, rva).
        const std::uint64_t entry = directoryRva + 12ull * i;
        std::uint32_t type = 0, size = 0, rva = 0;

        if (!readAt (bytes, entry, type) || !readAt (bytes, entry + 4, size) || !readAt (bytes, entry + 8, rva))
            return std::nullopt;

        dump.streamTypes.push_back (type);

        if (type != threadListStream)
            continue;

        std::uint32_t threadCount = 0;

        if (!readAt (bytes, rva, threadCount) || 4ull + 48ull * threadCount > size)
            return std::nullopt;

        dump.hasThreadList = true;

        for (std::uint32_t t = 0; t < threadCount; ++t)
        {
            // MINIDUMP_THREAD: id, suspend count, priority class, priority, TEB, stack (start,
            // size, rva), context (size, rva): 48 bytes.
            const std::uint64_t record = rva + 4ull + 48ull * t;
            MinidumpThread thread;
            std::uint32_t contextRva = 0;

            if (!readAt (bytes, record, thread.id) || !readAt (bytes, record + 24, thread.stackStart) ||
                !readAt (bytes, record + 32, thread.stackSize) || !readAt (bytes, record + 40, thread.contextSize) ||
                !readAt (bytes, record + 44, contextRva))
                return std::nullopt;

            std::uint64_t rip = 0;

            if (thread.contextSize > x64ContextRipOffset + 8 && readAt (bytes, contextRva + x64ContextRipOffset, rip))
                thread.instructionPointer = rip;

            dump.threads.push_back (thread);
        }
    }

    return dump;
}

} // namespace ko::tests::windows
