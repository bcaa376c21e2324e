#pragma once

#include <functional>

#include <wx/modalhook.h>

// Knows whether a modal dialog or message box is open over the program, and says when one
// closes. The main window's watch waits while one is open, since a dialog asks the holder
// about the card the window shows, and looks again once it has closed.
class ModalDialogsOpen : public wxModalDialogHook
{
public:
    explicit ModalDialogsOpen(std::function<void()> closed);
    ~ModalDialogsOpen() override;

    ModalDialogsOpen(const ModalDialogsOpen&) = delete;
    ModalDialogsOpen& operator=(const ModalDialogsOpen&) = delete;

    // Asked of the windows on the screen rather than counted at each opening: a hook
    // registered after this one may answer a dialog without showing it, and this one would
    // then never hear that it closed.
    static bool Any();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::function<void()> m_closed;
};
