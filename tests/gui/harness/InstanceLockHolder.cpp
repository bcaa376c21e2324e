/*
 * Runs a helper process joined by two pipes: its first output line reports whether it got the
 * lock, and the end of its input tells it to finish. The write end of its input stays open in this
 * object, so the lock lasts until destruction.
 */
#include "InstanceLockHolder.h"

#include <cstdio>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

InstanceLockHolder::~InstanceLockHolder()
{
    // Closing comes before waiting: the helper ends only when its input does, so the other order
    // would hang.
    if (m_input >= 0)
        close(m_input);
    if (m_pid > 0)
        waitpid(m_pid, nullptr, 0);
}

bool InstanceLockHolder::Take(const std::string& lockName)
{
    int input[2];
    int output[2];
    if (pipe(input) != 0)
        return false;
    if (pipe(output) != 0) {
        close(input[0]);
        close(input[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // If the helper inherited the write end of its own input, it would never see that input end.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const char* holder = KELVANE_INSTANCE_LOCK_HOLDER;
    char* const argv[] = {const_cast<char*>(holder), const_cast<char*>(lockName.c_str()), nullptr};
    const int spawned = posix_spawn(&m_pid, holder, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    // With this copy closed, a helper that dies without answering gives end of file below instead
    // of a read that blocks forever.
    close(output[1]);
    m_input = input[1];
    if (spawned != 0) {
        // Keeps the destructor from waiting for a process that was never started; it still closes
        // m_input.
        m_pid = -1;
        close(output[0]);
        return false;
    }

    // The holder's first line tells whether it holds the lock; it comes once it does.
    FILE* said = fdopen(output[0], "r");
    if (!said) {
        close(output[0]);
        return false;
    }
    char answer[16] = {};
    const bool held = std::fgets(answer, sizeof answer, said) && std::string(answer) == "held\n";
    std::fclose(said);
    return held;
}
