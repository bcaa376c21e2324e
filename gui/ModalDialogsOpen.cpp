#include "gui/ModalDialogsOpen.h"

#include <utility>

#include <wx/defs.h>

ModalDialogsOpen::ModalDialogsOpen(std::function<void()> lastClosed)
    : m_lastClosed(std::move(lastClosed))
{
    Register();
}

ModalDialogsOpen::~ModalDialogsOpen()
{
    Unregister();
}

int ModalDialogsOpen::Enter(wxDialog* dialog)
{
    m_open.insert(dialog);
    return wxID_NONE;
}

void ModalDialogsOpen::Exit(wxDialog* dialog)
{
    if (m_open.erase(dialog) != 0 && m_open.empty())
        m_lastClosed();
}
