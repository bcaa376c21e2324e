#pragma once

// Makes the calling thread obey file modes for the life of the object, as an ordinary user
// does: root (under which CI runs the tests) otherwise reads and writes any file whatever its
// mode, so a folder or file made read-only would show nothing. The capabilities that let root
// pass over modes are taken out of the thread's effective set and put back at the end; for
// a user without them nothing changes. Kelvane's start, its file work and its exit all run on
// the main thread, which is the one to make this object on.

#include <cstdint>

class FileModesHonoured
{
public:
    FileModesHonoured();
    ~FileModesHonoured();
    FileModesHonoured(const FileModesHonoured&) = delete;
    FileModesHonoured& operator=(const FileModesHonoured&) = delete;

    // False when the thread could not give the capabilities up.
    bool InEffect() const { return m_inEffect; }

private:
    std::uint32_t m_effective = 0;
    bool m_inEffect = false;
};
