#pragma once

// Answering the program's modal dialogs in tests. A dialog that no expectation answers is a
// test failure and is cancelled at once, so a headless run never hangs on it.

#include <functional>

#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "gui/MyKelvaneFrame.h"

class GoogleTestModalHook : public wxTestingModalHook
{
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    int Enter(wxDialog* dialog) override
    {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }

    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS GoogleTestModalHook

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
    ExpectMessageBox WithoutParent() const
    {
        ExpectMessageBox copy(*this);
        copy.m_mainWindowParent = false;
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
        EXPECT_EQ(dialog->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO | wxHELP), wxOK)
            << "buttons of " << box;
        wxWindow* mainWindow = dynamic_cast<MyKelvaneFrame*>(wxTheApp->GetTopWindow());
        if (m_mainWindowParent)
            EXPECT_TRUE(mainWindow && dialog->GetParent() == mainWindow)
                << box << " does not belong to the main window";
        else
            EXPECT_EQ(dialog->GetParent(), nullptr) << box << " has a parent";
        if (m_whileShown)
            m_whileShown();
        return m_answer;
    }

private:
    wxString m_message;
    wxString m_caption;
    long m_icon;
    int m_answer;
    std::function<void()> m_whileShown;
    bool m_mainWindowParent = true;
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
