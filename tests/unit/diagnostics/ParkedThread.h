#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace ko::tests::diagnostics
{

/** Blocks in read() on the pipe until one byte arrives and returns it (-1 on failure). Exported and never
    inlined, so that a captured stack can name it; the read is no tail call, so the frame stays. */
__attribute__ ((visibility ("default"), noinline)) int stallInPipeRead (int readEnd);

/** A thread parked in stallInPipeRead until release() writes its byte into the pipe. Before it parks it
    runs an optional task (a UI thread beating its heartbeat until it is told to freeze). Optionally it
    blocks every signal while it is parked and unblocks them after the read, as some library threads do. */
class ParkedThread
{
public:
    enum class Signals
    {
        accepted,
        blocked
    };

    explicit ParkedThread (Signals signals = Signals::accepted, std::function<void()> beforeParking = {});
    ~ParkedThread();

    ParkedThread (const ParkedThread&) = delete;
    ParkedThread& operator= (const ParkedThread&) = delete;

    /** Waits until the thread sleeps inside its read; false when it does not get there. */
    bool waitUntilParked() const;

    std::uint64_t id() const { return threadId.load(); }

    /** Writes the byte and joins; returns what the read delivered (-1 when it failed). */
    int release (char byte = 'k');

private:
    void run (Signals signals);

    int pipeEnds[2] { -1, -1 };
    std::atomic<std::uint64_t> threadId { 0 };
    std::atomic<bool> aboutToRead { false };
    std::atomic<int> received { -2 };
    const std::function<void()> beforeParking;
    std::thread thread;
};

} // namespace ko::tests::diagnostics
