#pragma once

#include <functional>
#include <set>

#include <wx/modalhook.h>

// Knows whether a modal dialog or message box is open over the program: the toolkit tells it
// as each one opens and closes. The main window's watch waits while one is, since a dialog
// asks the holder about the card the window shows; when the last closes, it is told.
class ModalDialogsOpen : public wxModalDialogHook
{
public:
    explicit ModalDialogsOpen(std::function<void()> lastClosed);
    ~ModalDialogsOpen() override;

    ModalDialogsOpen(const ModalDialogsOpen&) = delete;
    ModalDialogsOpen& operator=(const ModalDialogsOpen&) = delete;

    bool Any() const { return !m_open.empty(); }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::function<void()> m_lastClosed;
    // A dialog that a hook registered later answered without showing it is never entered
    // here, and its exit is then not counted either.
    std::set<wxDialog*> m_open;
};
