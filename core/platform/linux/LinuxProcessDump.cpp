/*
 * Builds the whole freeze dump as text in memory, then writes it to the file in one go. dumpText
 * writes the header first. Then writeThreads pairs each listed thread with its capture by id and
 * appends captures whose thread is no longer listed. Then /proc/self/maps is copied.
 * writeProcessDump deletes the file when writing or closing fails.
 */
#include "core/platform/Platform.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace ko::core::platform
{

namespace
{

std::string executablePath()
{
    char path[PATH_MAX] {};
    // readlink does not terminate the string, so the returned length bounds the copy. On failure
    // or an empty result the path is "?".
    const auto length = readlink ("/proc/self/exe", path, sizeof (path) - 1);
    return length > 0 ? std::string (path, static_cast<std::size_t> (length)) : std::string ("?");
}

std::string printableName (std::string name)
{
    // Bytes below 0x20 and DEL become '?', so a name cannot break the one-line-per-field layout.
    // Bytes of 0x80 and above stay as they are.
    std::replace_if (
        name.begin(), name.end(), [] (char c) { return static_cast<unsigned char> (c) < 0x20 || c == 0x7f; }, '?');
    return name;
}

std::string hex (std::uint64_t value)
{
    char text[24];
    std::snprintf (text, sizeof (text), "0x%llx", static_cast<unsigned long long> (value));
    return text;
}

void writeCapture (std::ostringstream& out, const ThreadCapture& capture)
{
    out << "registers";
    for (std::size_t i = 0; i < registerNames.size(); ++i)
        out << ' ' << registerNames[i] << '=' << hex (capture.registers[i]);

    out << "\nframes " << capture.frames.size();
    for (const auto pc : capture.frames)
        out << ' ' << hex (pc);

    out << '\n';
}

void writeThreads (std::ostringstream& out, const std::vector<ThreadCapture>& captures)
{
    const auto captureOf = [&captures] (std::uint64_t id)
    {
        const auto found =
            std::find_if (captures.begin(), captures.end(), [id] (const auto& c) { return c.threadId == id; });
        // The search returns the first capture with the id, so a thread captured twice shows only
        // its first capture under its own line.
        return found == captures.end() ? nullptr : &*found;
    };

    const auto threads = listThreads();

    for (const auto& thread : threads)
    {
        out << "thread " << thread.id << ' ' << thread.state << ' ' << printableName (thread.name) << '\n';

        if (const auto* capture = captureOf (thread.id))
            writeCapture (out, *capture);
    }

    // A captured thread that has ended since still tells what it was doing.
    for (const auto& capture : captures)
    {
        const bool listed =
            std::any_of (threads.begin(), threads.end(), [&] (const auto& t) { return t.id == capture.threadId; });

        if (!listed)
        {
            // The trailing space leaves the name field empty, keeping the three-field layout of
            // listed threads.
            out << "thread " << capture.threadId << " - \n";
            writeCapture (out, capture);
        }
    }
}

void writeMemoryMap (std::ostringstream& out)
{
    // All lines are read before any is written because their count comes first.
    std::vector<std::string> lines;
    std::ifstream maps ("/proc/self/maps");

    for (std::string line; std::getline (maps, line);)
        lines.push_back (line);

    out << "memory-map " << lines.size() << '\n';
    for (const auto& line : lines)
        out << line << '\n';
}

std::string dumpText (std::uint64_t tick, const std::vector<ThreadCapture>& captures)
{
    std::ostringstream out;
    out << "KO-FREEZE-DUMP 1\n"
        << "process " << processId() << '\n'
        << "executable " << executablePath() << '\n'
        << "tick " << tick << '\n';
    writeThreads (out, captures);
    writeMemoryMap (out);
    out << "end\n";
    return out.str();
}

} // namespace

bool writeProcessDump (const juce::File& file, std::uint64_t tick, const std::vector<ThreadCapture>& captures)
{
    // The text is complete before the file is opened, so a failure while collecting it creates no
    // file.
    const auto text = dumpText (tick, captures);
    const auto path = file.getFullPathName().toStdString();

    std::FILE* const out = std::fopen (path.c_str(), "w");

    if (out == nullptr)
        return false;

    const bool written = std::fwrite (text.data(), 1, text.size(), out) == text.size();
    const bool closed = std::fclose (out) == 0;

    if (written && closed)
        return true;

    // A short write or a failed close removes the partial file, so only complete dumps remain.
    std::remove (path.c_str());
    return false;
}

} // namespace ko::core::platform
