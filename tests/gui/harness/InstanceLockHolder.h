#pragma once

// Another process holding Kelvane's single-instance lock, as a first Kelvane running for
// the same user does. A lock taken by the test process itself would not do: the toolkit's
// checker takes a lock held by its own process for its own.

#include <string>

#include <sys/types.h>

class InstanceLockHolder
{
public:
    InstanceLockHolder() = default;
    InstanceLockHolder(const InstanceLockHolder&) = delete;
    InstanceLockHolder& operator=(const InstanceLockHolder&) = delete;
    // Lets the holder end and waits for it: the lock is free again.
    ~InstanceLockHolder();

    // Starts a process that takes the lock of this name in $HOME and waits until it holds
    // it; false when it could not take it.
    bool Take(const std::string& lockName);

private:
    pid_t m_pid = -1;
    int m_input = -1; // the holder's standard input: closing it ends the holder
};
