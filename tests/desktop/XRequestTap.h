#pragma once

// A relay between X clients and the test's X server that holds back one chosen request until the
// test has acted: it puts the test, as a host or a window manager, between two requests of a
// client's, where a real host or window manager only gets by chance.

#include <X11/Xlib.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ko::tests::desktop
{

/** DISPLAY set to another name while the object lives. */
class ScopedDisplayName
{
public:
    explicit ScopedDisplayName (const std::string& name)
        : previous (std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "")
    {
        setenv ("DISPLAY", name.c_str(), 1);
    }

    ~ScopedDisplayName() { setenv ("DISPLAY", previous.c_str(), 1); }

    ScopedDisplayName (const ScopedDisplayName&) = delete;
    ScopedDisplayName& operator= (const ScopedDisplayName&) = delete;

private:
    const std::string previous;
};

/** Listens under a display name of its own (":<n>", an abstract socket) and passes every client's
    bytes to the display the process was started on, parsing the requests to hold back the one it
    is asked to hold. */
class XRequestTap
{
public:
    XRequestTap()
        : serverPath (serverSocketPath())
    {
        listener = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        for (number = firstNumber; number < firstNumber + 500; ++number)
        {
            socklen_t length = 0;
            const auto address = socketAddress (socketPathOf (number), true, length);

            if (bind (listener, reinterpret_cast<const sockaddr*> (&address), length) == 0)
                break;
        }

        if (number == firstNumber + 500 || listen (listener, 8) != 0 || pipe2 (wake, O_CLOEXEC) != 0)
            throw std::runtime_error ("the X request tap cannot listen");

        relay = std::thread ([this] { run(); });
    }

    ~XRequestTap()
    {
        const char stop = 0;
        [[maybe_unused]] const auto written = write (wake[1], &stop, 1);
        relay.join();

        for (auto& connection : connections)
            connection.close();

        ::close (listener);
        ::close (wake[0]);
        ::close (wake[1]);
    }

    /** The name under which clients reach the server through the tap. */
    std::string displayName() const { return ":" + std::to_string (number); }

    /** How many clients have connected through the tap so far. */
    int numClients() const noexcept { return clients; }

    /** Holds back, from each of that many clients, the first request with this major opcode whose first
        field names the window (QueryTree, GetWindowAttributes, SetInputFocus, GetProperty, ...), each
        client waiting meanwhile while the others go on; once every one has come, runs the action once,
        on the tap's thread, and passes them all on. */
    void hold (int numClientsToHold, std::uint8_t majorOpcode, ::Window window, std::function<void()> action)
    {
        const std::lock_guard lock (mutex);
        heldOpcode = majorOpcode;
        heldWindow = static_cast<std::uint32_t> (window);
        numToHold = numClientsToHold;
        actionWhenAllHeld = std::move (action);
        numHeld = 0;
        allHeld = false;
    }

    /** Holds nothing back any more, once an action that is running has finished, unless a client
        already waits for the others. */
    void stopHolding()
    {
        const std::lock_guard lock (mutex);

        if (numHeld == 0)
            actionWhenAllHeld = nullptr;
    }

    /** Whether every request hold waited for has come and the action has run. */
    bool hasHeld() const noexcept { return allHeld; }

    /** How many clients have sent a request with this major opcode naming the window so far. */
    int numClientsThatSent (std::uint8_t majorOpcode, ::Window window) const
    {
        const std::lock_guard lock (mutex);
        const auto found = sent.find ({ majorOpcode, static_cast<std::uint32_t> (window) });
        return found != sent.end() ? static_cast<int> (found->second.size()) : 0;
    }

    XRequestTap (const XRequestTap&) = delete;
    XRequestTap& operator= (const XRequestTap&) = delete;

private:
    static constexpr int firstNumber = 9400; // above the numbers tests/support/run-with-xvfb.sh draws

    struct Connection
    {
        int client = -1, server = -1;
        std::vector<std::uint8_t> pending; // the client's bytes not passed on yet
        bool setUp = false, bigEndian = false;
        bool waiting = false;      // its first pending request is held back
        bool passHeldNext = false; // that request has been let go

        void close()
        {
            if (client >= 0)
                ::close (client);

            if (server >= 0)
                ::close (server);

            client = server = -1;
        }
    };

    static std::string socketPathOf (int displayNumber) { return "/tmp/.X11-unix/X" + std::to_string (displayNumber); }

    /** The server's socket, from $DISPLAY (":<n>" or ":<n>.<screen>"). */
    static std::string serverSocketPath()
    {
        const std::string display = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "";

        if (display.size() < 2 || display[0] != ':')
            throw std::runtime_error ("the X request tap needs a local DISPLAY");

        return socketPathOf (std::atoi (display.c_str() + 1));
    }

    static sockaddr_un socketAddress (const std::string& path, bool abstract, socklen_t& length)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::size_t start = abstract ? 1 : 0; // an abstract name starts with a zero byte
        path.copy (address.sun_path + start, sizeof (address.sun_path) - start - 1);
        length = static_cast<socklen_t> (offsetof (sockaddr_un, sun_path) + start + path.size());
        return address;
    }

    int connectToServer() const
    {
        for (const bool abstract : { true, false })
        {
            const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            socklen_t length = 0;
            const auto address = socketAddress (serverPath, abstract, length);

            if (connect (fd, reinterpret_cast<const sockaddr*> (&address), length) == 0)
                return fd;

            ::close (fd);
        }

        return -1;
    }

    void run()
    {
        for (;;)
        {
            std::vector<pollfd> fds { { wake[0], POLLIN, 0 }, { listener, POLLIN, 0 } };

            // A client whose request is held back is not read from until it is let go.
            for (const auto& connection : connections)
            {
                fds.push_back ({ connection.client, static_cast<short> (connection.waiting ? 0 : POLLIN), 0 });
                fds.push_back ({ connection.server, POLLIN, 0 });
            }

            if (poll (fds.data(), fds.size(), -1) < 0)
            {
                if (errno == EINTR)
                    continue;

                return;
            }

            if (fds[0].revents != 0)
                return;

            auto polled = fds.begin() + 2;

            for (auto& connection : connections)
            {
                const auto fromClient = (polled++)->revents;
                const auto fromServer = (polled++)->revents;

                if ((fromClient != 0 && !passRequests (connection)) || (fromServer != 0 && !passReplies (connection)))
                    connection.close();
            }

            connections.remove_if ([] (const Connection& connection) { return connection.client < 0; });

            if ((fds[1].revents & POLLIN) != 0)
                accept();
        }
    }

    void accept()
    {
        Connection connection;
        connection.client = accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
        connection.server = connectToServer();

        if (connection.client < 0 || connection.server < 0)
        {
            connection.close();
            return;
        }

        connections.push_back (std::move (connection));
        ++clients;
    }

    static bool writeAll (int fd, const std::uint8_t* data, std::size_t size)
    {
        while (size > 0)
        {
            const auto sent = send (fd, data, size, MSG_NOSIGNAL);

            if (sent < 0 && errno == EINTR)
                continue;

            if (sent <= 0)
                return false;

            data += sent;
            size -= static_cast<std::size_t> (sent);
        }

        return true;
    }

    bool passReplies (Connection& connection)
    {
        std::uint8_t buffer[65536];
        const auto received = recv (connection.server, buffer, sizeof (buffer), 0);
        return received > 0 && writeAll (connection.client, buffer, static_cast<std::size_t> (received));
    }

    bool passRequests (Connection& connection)
    {
        std::uint8_t buffer[65536];
        const auto received = recv (connection.client, buffer, sizeof (buffer), 0);

        if (received <= 0)
            return false;

        connection.pending.insert (connection.pending.end(), buffer, buffer + received);
        return connection.waiting || passPending (connection);
    }

    /** Passes on every complete request (the connection's setup first), holding back the chosen one
        until its action has run, or stopping at a request held back until the others have come. */
    bool passPending (Connection& connection)
    {
        auto& pending = connection.pending;
        std::size_t start = 0;

        for (;;)
        {
            const auto* request = pending.data() + start;
            const auto available = pending.size() - start;
            std::size_t size = 0;

            if (!connection.setUp)
            {
                if (available < 12)
                    break;

                connection.bigEndian = request[0] == 'B';
                const auto padded = [] (std::size_t n) { return (n + 3) & ~std::size_t (3); };
                size = 12 + padded (read16 (connection, request + 6)) + padded (read16 (connection, request + 8));

                if (available < size)
                    break;

                connection.setUp = true;
            }
            else
            {
                if (available < 4)
                    break;

                const auto length = read16 (connection, request + 2);

                if (length == 0) // a big request's length follows its header
                {
                    if (available < 8)
                        break;

                    size = 4u * read32 (connection, request + 4);
                }
                else
                {
                    size = 4u * length;
                }

                if (size < 4)
                    return false;

                if (available < size)
                    break;

                if (length != 0 && size >= 8)
                {
                    const auto window = read32 (connection, request + 4);

                    // A request that was held back and let go has been looked at already.
                    if (!std::exchange (connection.passHeldNext, false))
                    {
                        noteSent (connection, request[0], window);

                        if (holdUntilAllHaveCome (connection, request[0], window))
                            break;
                    }
                }
            }

            if (!writeAll (connection.server, request, size))
                return false;

            start += size;
        }

        pending.erase (pending.begin(), pending.begin() + static_cast<std::ptrdiff_t> (start));
        return true;
    }

    void noteSent (const Connection& connection, std::uint8_t opcode, std::uint32_t window)
    {
        const std::lock_guard lock (mutex);
        sent[{ opcode, window }].insert (&connection);
    }

    /** Whether the request is one that hold waits for and is held back; once the last of
        them has come, runs the action and lets the others go (this one goes on at once). */
    bool holdUntilAllHaveCome (Connection& connection, std::uint8_t opcode, std::uint32_t window)
    {
        std::function<void()> action;

        {
            const std::lock_guard lock (mutex);

            if (actionWhenAllHeld == nullptr || opcode != heldOpcode || window != heldWindow)
                return false;

            if (++numHeld < numToHold)
            {
                connection.waiting = true;
                return true;
            }

            action = std::move (actionWhenAllHeld);
            actionWhenAllHeld = nullptr;
        }

        action();
        allHeld = true;

        for (auto& other : connections)
        {
            if (!std::exchange (other.waiting, false))
                continue;

            other.passHeldNext = true;

            if (!passPending (other))
                other.close();
        }

        return false;
    }

    static std::uint32_t read16 (const Connection& connection, const std::uint8_t* bytes)
    {
        return connection.bigEndian ? (std::uint32_t (bytes[0]) << 8) | bytes[1]
                                    : (std::uint32_t (bytes[1]) << 8) | bytes[0];
    }

    static std::uint32_t read32 (const Connection& connection, const std::uint8_t* bytes)
    {
        return connection.bigEndian ? (read16 (connection, bytes) << 16) | read16 (connection, bytes + 2)
                                    : (read16 (connection, bytes + 2) << 16) | read16 (connection, bytes);
    }

    const std::string serverPath;
    int listener = -1, number = 0;
    int wake[2] { -1, -1 };
    std::list<Connection> connections; // the relay thread's own
    std::thread relay;

    mutable std::mutex mutex;
    std::uint8_t heldOpcode = 0;
    std::uint32_t heldWindow = 0;
    int numToHold = 0, numHeld = 0;
    std::function<void()> actionWhenAllHeld;
    std::atomic<bool> allHeld { false };

    std::map<std::pair<std::uint8_t, std::uint32_t>, std::set<const Connection*>> sent;
    std::atomic<int> clients { 0 };
};

} // namespace ko::tests::desktop
