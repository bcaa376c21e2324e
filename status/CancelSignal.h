// A flag one thread raises and another can wait on in poll() beside a socket, so that a wait
// for the network ends the moment the holder cancels instead of at its time limit.
#pragma once

#include <atomic>

class CancelSignal
{
public:
    CancelSignal();
    ~CancelSignal();

    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    // Safe from any thread, any number of times.
    void Raise();
    bool IsRaised() const;
    // Readable once raised; -1 if the descriptor could not be made, in which case waits
    // look at IsRaised() between short polls instead.
    int Descriptor() const { return m_descriptor; }

private:
    std::atomic<bool> m_raised{false};
    int m_descriptor;
};
