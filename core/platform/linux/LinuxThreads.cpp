/*
 * Lists the current process's threads from /proc/self/task, pairing each numeric thread id with
 * its name from comm and its state letter from stat, sorted by id. Directory entries that are not
 * plain numbers are skipped.
 */
#include "core/platform/Platform.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace ko::core::platform
{

namespace
{

std::string readFirstLine (const std::string& path)
{
    std::ifstream in (path);
    std::string line;
    std::getline (in, line);
    return line;
}

// The state letter follows the command name, which is in parentheses and may itself contain them.
char stateFromStatLine (const std::string& stat)
{
    const auto close = stat.rfind (')');
    // For "12 (a) b) S 1" the last ')' is at index 8, so index 10 gives 'S'; an empty or short
    // line, as from an unreadable file, gives '?'.
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

std::optional<std::uint64_t> parseThreadId (const char* name)
{
    char* end = nullptr;
    const auto id = std::strtoull (name, &end, 10);

    // Rejects names without digits or with trailing text, such as "." and "..".
    if (end == name || *end != 0)
        return std::nullopt;

    return id;
}

} // namespace

std::vector<ThreadEntry> listThreads()
{
    std::vector<ThreadEntry> threads;
    const std::unique_ptr<DIR, int (*) (DIR*)> folder (opendir ("/proc/self/task"), &closedir);

    // An unopenable directory yields an empty list.
    if (folder == nullptr)
        return threads;

    while (const dirent* entry = readdir (folder.get()))
    {
        if (const auto id = parseThreadId (entry->d_name))
        {
            const std::string path = std::string ("/proc/self/task/") + entry->d_name;
            threads.push_back (
                { *id, readFirstLine (path + "/comm"), stateFromStatLine (readFirstLine (path + "/stat")) });
        }
    }

    // readdir gives no set order, so sorting keeps the output stable.
    std::sort (threads.begin(), threads.end(), [] (const auto& a, const auto& b) { return a.id < b.id; });
    return threads;
}

} // namespace ko::core::platform
