/*
 * Runs one blocking keypad call on a worker thread and passes the module's answer out through the
 * completion, with thread creation replaceable by a function pointer.
 */
#include "pin/PinPadThread.h"

#include <utility>

namespace {
// Shared by every PinPadThread and not locked.
PinPadThread::ThreadCreation threadCreation = nullptr;
}

PinPadThread::PinPadThread(const KeypadCall& call, Completion completion)
    : wxThread(wxTHREAD_JOINABLE), m_call(call), m_completion(std::move(completion))
{}

PinPadThread::~PinPadThread() = default;

wxThreadError PinPadThread::CreateWithStack(unsigned int stackSize)
{
    if (threadCreation)
        return threadCreation(*this, stackSize);
    return Create(stackSize);
}

void PinPadThread::ReplaceThreadCreationForTesting(ThreadCreation creation)
{
    threadCreation = creation;
}

wxThread::ExitCode PinPadThread::Entry()
{
    const CK_RV result = m_call.Make();
    if (m_completion)
        m_completion(result);
    // The exit code is 0 whatever the module answered; the completion alone carries the result.
    return 0;
}
