#include "status/CancelSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

CancelSignal::CancelSignal() : m_descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelSignal::~CancelSignal()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

void CancelSignal::Raise()
{
    m_raised = true;
    if (m_descriptor < 0)
        return;
    // The counter is never read, so it stays readable; a full counter only refuses the add.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_descriptor, &one, sizeof one);
}

bool CancelSignal::IsRaised() const
{
    return m_raised;
}
