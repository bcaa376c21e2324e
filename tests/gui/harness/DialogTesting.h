#pragma once

// Answering the program's modal dialogs in tests. A dialog that no expectation answers is a
// test failure and is cancelled at once, so a headless run never hangs on it.

#include <functional>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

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

// Expects a message box with exactly this text, caption and icon, and answers it.
// `whileShown` runs while the box is up, e.g. to check that a log line is not written yet.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox>
{
public:
    ExpectMessageBox(const wxString& message, const wxString& caption, long icon,
                     int answer = wxID_OK, std::function<void()> whileShown = {})
        : m_message(message), m_caption(caption), m_icon(icon), m_answer(answer),
          m_whileShown(std::move(whileShown))
    {}

protected:
    wxString GetDefaultDescription() const override { return "message box \"" + m_message + "\""; }

    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), m_message.utf8_string());
        EXPECT_EQ(dialog->GetCaption().utf8_string(), m_caption.utf8_string());
        EXPECT_EQ(dialog->GetMessageDialogStyle() & wxICON_MASK, m_icon)
            << "for the box \"" << m_message.utf8_string() << "\"";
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
