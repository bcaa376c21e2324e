#pragma once

// Answering the program's modal dialogs in tests. A dialog that no expectation answers is a
// test failure and is cancelled at once, so a headless run never hangs on it. Dialogs that
// must run their own modal loop are let through by RunModal (RealModalLoop.h).

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include <glib.h>

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/utils.h>

#include "MainWindowAccess.h"
#include "RealModalLoop.h"
#include "TimeLimits.h"
#include "gui/MyKelvaneFrame.h"

class GoogleTestModalHook : public wxTestingModalHook
{
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    int Enter(wxDialog* dialog) override
    {
        const int answer = wxTestingModalHook::Enter(dialog);
        if (answer == real_modal_loop::kShowForReal)
            return wxID_NONE;
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }

    void Exit(wxDialog* dialog) override { real_modal_loop::Finished(dialog); }

    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS GoogleTestModalHook

// The window a dialog is expected to belong to.
enum class ExpectedParent
{
    MainWindow,   // Kelvane's main window at the moment the dialog shows
    None,         // no window: the dialog stands alone
    RunningDialog // the dialog running its real modal loop (RealModalLoop.h), innermost
};

inline void ExpectParent(const wxWindow* actual, ExpectedParent expected, const wxString& what)
{
    const auto describe = [](const wxWindow* window) -> std::string {
        if (!window)
            return "no parent";
        if (window == CurrentMainWindow())
            return "the main window";
        return "the window \"" + window->GetLabel().utf8_string() + "\"";
    };
    const wxWindow* wanted = nullptr;
    switch (expected) {
    case ExpectedParent::MainWindow:
        wanted = CurrentMainWindow();
        if (!wanted) {
            ADD_FAILURE() << what.utf8_string() << " should belong to the main window, but "
                          << "Kelvane has no main window";
            return;
        }
        break;
    case ExpectedParent::None:
        break;
    case ExpectedParent::RunningDialog:
        wanted = real_modal_loop::InnermostDialog();
        if (!wanted) {
            ADD_FAILURE() << what.utf8_string() << " should belong to a running dialog, but "
                          << "none runs";
            return;
        }
        break;
    }
    EXPECT_EQ(actual, wanted) << what.utf8_string() << " belongs to " << describe(actual)
                              << " instead of " << describe(wanted);
}

// Expects a message box with exactly this text, caption and icon, and answers it. Unless told
// otherwise the box has an OK button only and belongs to the main window. `whileShown` runs
// while the box is up, e.g. to check that a log line is not written yet.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox>
{
public:
    ExpectMessageBox(const wxString& message, const wxString& caption, long icon,
                     int answer = wxID_OK, std::function<void()> whileShown = {})
        : m_message(message), m_caption(caption), m_icon(icon), m_answer(answer),
          m_whileShown(std::move(whileShown))
    {}

    // The box stands alone, with no parent window.
    ExpectMessageBox WithoutParent() const { return WithParent(ExpectedParent::None); }
    // The box belongs to the dialog running its real loop (a validator's complaint).
    ExpectMessageBox OverRunningDialog() const { return WithParent(ExpectedParent::RunningDialog); }
    // The box asks a question with Yes and No buttons; answer is wxID_YES or wxID_NO.
    ExpectMessageBox AnsweringYesNo(int answer) const
    {
        ExpectMessageBox copy(*this);
        copy.m_buttons = wxYES_NO;
        copy.m_answer = answer;
        return copy;
    }

protected:
    wxString GetDefaultDescription() const override { return "message box \"" + m_message + "\""; }

    int OnInvoked(wxMessageDialog* dialog) const override
    {
        const std::string box = "the box \"" + m_message.utf8_string() + "\"";
        EXPECT_EQ(dialog->GetMessage().utf8_string(), m_message.utf8_string());
        EXPECT_EQ(dialog->GetCaption().utf8_string(), m_caption.utf8_string()) << box;
        EXPECT_EQ(dialog->GetMessageDialogStyle() & wxICON_MASK, m_icon) << "icon of " << box;
        EXPECT_EQ(dialog->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO | wxHELP),
                  m_buttons)
            << "buttons of " << box << " (wxOK " << wxOK << ", wxYES_NO " << wxYES_NO << ")";
        ExpectParent(dialog->GetParent(), m_parent, "the box \"" + m_message + "\"");
        if (m_whileShown)
            m_whileShown();
        return m_answer;
    }

private:
    ExpectMessageBox WithParent(ExpectedParent parent) const
    {
        ExpectMessageBox copy(*this);
        copy.m_parent = parent;
        return copy;
    }

    wxString m_message;
    wxString m_caption;
    long m_icon;
    int m_answer;
    std::function<void()> m_whileShown;
    long m_buttons = wxOK;
    ExpectedParent m_parent = ExpectedParent::MainWindow;
};

inline ExpectMessageBox ExpectError(const wxString& message, std::function<void()> whileShown = {})
{
    return ExpectMessageBox(message, "Error", wxICON_ERROR, wxID_OK, std::move(whileShown));
}

inline ExpectMessageBox ExpectWarning(const wxString& message,
                                      std::function<void()> whileShown = {})
{
    return ExpectMessageBox(message, "Warning", wxICON_EXCLAMATION, wxID_OK, std::move(whileShown));
}

inline ExpectMessageBox ExpectInformation(const wxString& message,
                                          std::function<void()> whileShown = {})
{
    return ExpectMessageBox(message, "Information", wxICON_INFORMATION, wxID_OK,
                            std::move(whileShown));
}

// The box a wxTextValidator shows when OK finds a field it refuses (pasted letters in a
// digits-only field); it belongs to the dialog running its real loop, which stays open.
inline ExpectMessageBox ExpectValidationWarning(const wxString& message)
{
    return ExpectMessageBox(message, "Validation conflict", wxICON_EXCLAMATION).OverRunningDialog();
}

// Expects a file dialog with exactly this title, wildcard and style, belonging to the main
// window, and answers it with the path, which must lie in an existing folder (or cancels it).
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog>
{
public:
    ExpectFileDialog(const wxString& title, const wxString& wildcard, long style,
                     const wxString& answerPath)
        : m_title(title), m_wildcard(wildcard), m_style(style), m_path(answerPath)
    {}

    // The dialog belongs to another window than the main window.
    ExpectFileDialog BelongingTo(ExpectedParent parent) const
    {
        ExpectFileDialog copy(*this);
        copy.m_parent = parent;
        return copy;
    }

    // The user cancels the dialog instead of choosing the path.
    ExpectFileDialog Cancelled() const
    {
        ExpectFileDialog copy(*this);
        copy.m_answer = wxID_CANCEL;
        return copy;
    }

protected:
    wxString GetDefaultDescription() const override { return "file dialog \"" + m_title + "\""; }

    int OnInvoked(wxFileDialog* dialog) const override
    {
        const long fileDialogStyles = wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT |
                                      wxFD_NO_FOLLOW | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE |
                                      wxFD_CHANGE_DIR | wxFD_PREVIEW | wxFD_SHOW_HIDDEN;
        const std::string what = "the file dialog \"" + m_title.utf8_string() + "\"";
        EXPECT_EQ(dialog->GetMessage().utf8_string(), m_title.utf8_string());
        EXPECT_EQ(dialog->GetWildcard().utf8_string(), m_wildcard.utf8_string()) << what;
        EXPECT_EQ(dialog->GetWindowStyle() & fileDialogStyles, m_style)
            << "style of " << what << " (wxFD_SAVE " << wxFD_SAVE << ", wxFD_OVERWRITE_PROMPT "
            << wxFD_OVERWRITE_PROMPT << ")";
        ExpectParent(dialog->GetParent(), m_parent, what);
        if (m_answer == wxID_OK)
            AnswerPath(*dialog, what);
        return m_answer;
    }

private:
    // GTK's chooser reports the path given to it only once it has read the path's folder,
    // which it does in the background: wait for that, as the user waits for the folder to
    // show. The folder must exist.
    void AnswerPath(wxFileDialog& dialog, const std::string& what) const
    {
        dialog.SetPath(m_path);
        const auto deadline = std::chrono::steady_clock::now() + TimeLimit(std::chrono::seconds(5));
        while (dialog.GetPath() != m_path && std::chrono::steady_clock::now() < deadline) {
            // GLib's own loop: a toolkit yield may already be running further up.
            if (!g_main_context_iteration(nullptr, FALSE))
                wxMilliSleep(10);
        }
        EXPECT_EQ(dialog.GetPath().utf8_string(), m_path.utf8_string())
            << what << " did not take the path";
    }

    wxString m_title;
    wxString m_wildcard;
    long m_style;
    wxString m_path;
    int m_answer = wxID_OK;
    ExpectedParent m_parent = ExpectedParent::MainWindow;
};

// A dialog that asks where to save a file and asks again before overwriting one.
inline ExpectFileDialog ExpectSaveFile(const wxString& title, const wxString& wildcard,
                                       const wxString& answerPath)
{
    return ExpectFileDialog(title, wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, answerPath);
}
