#include "ParkedThread.h"

#include "DiagnosticsTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace ko::tests::diagnostics
{

int stallInPipeRead (int readEnd)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer holds signals back while its read() wrapper runs, so under it the thread waits in
    // poll(), which it treats as a blocking call, and reads once the byte is there.
    pollfd ready { readEnd, POLLIN, 0 };
    while (poll (&ready, 1, -1) < 0 && errno == EINTR)
    {
    }
#endif

    unsigned char byte = 0;
    const auto count = read (readEnd, &byte, 1);
    return count == 1 ? static_cast<int> (byte) : -1;
}

ParkedThread::ParkedThread (Signals signals, std::function<void()> task)
    : beforeParking (std::move (task))
{
    if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error ("no pipe");

    thread = std::thread ([this, signals] { run (signals); });
}

ParkedThread::~ParkedThread()
{
    if (thread.joinable())
        release();

    close (pipeEnds[0]);
    close (pipeEnds[1]);
}

void ParkedThread::run (Signals signals)
{
    threadId.store (ko::core::platform::currentThreadId());

    if (beforeParking)
        beforeParking();

    sigset_t all, previous;
    sigfillset (&all);

    if (signals == Signals::blocked)
        pthread_sigmask (SIG_BLOCK, &all, &previous);

    aboutToRead.store (true);
    received.store (stallInPipeRead (pipeEnds[0]));

    // A signal still pending from while it was parked is delivered now.
    if (signals == Signals::blocked)
        pthread_sigmask (SIG_SETMASK, &previous, nullptr);
}

bool ParkedThread::waitUntilParked() const
{
    return waitUntil (
        [this]
        {
            if (!aboutToRead.load())
                return false;

            for (const auto& entry : ko::core::platform::listThreads())
                if (entry.id == threadId.load())
                    return entry.state == 'S';

            return false;
        });
}

int ParkedThread::release (char byte)
{
    if (write (pipeEnds[1], &byte, 1) != 1)
        return -1;

    thread.join();
    return received.load();
}

} // namespace ko::tests::diagnostics
