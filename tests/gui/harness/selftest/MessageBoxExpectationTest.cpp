// The message-box expectation checks what the user sees of a box (text, caption, icon,
// buttons) and which window it belongs to, and answers it.

#include <ostream>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/msgdlg.h>

#include "CaseName.h"
#include "DialogTesting.h"
#include "KelvaneAppTest.h"

namespace {

// A table of message boxes drives one test. Each row gives the buttons and parent of a box, the
// expectation it meets, the answer the caller must get and, for a mismatch, part of the failure
// text. The test shows the box through wxMessageBox under wxTEST_DIALOG, then checks the failure
// and the answer separately. The application is started only for rows that need its window.
struct BoxCase
{
    const char* name;
    bool overMainWindow; // shown with the main window as parent; else with none
    long buttons;
    ExpectMessageBox expectation;
    int answer;          // what wxMessageBox returns to the code that showed the box
    const char* failure; // part of the one failure the expectation reports, or null
};

// GoogleTest finds this by argument type and prints the row's name in its messages, not the bytes
// of the struct.
void PrintTo(const BoxCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageBoxExpectationTest : public KelvaneAppTest,
                                  public ::testing::WithParamInterface<BoxCase>
{
};

TEST_P(MessageBoxExpectationTest, ChecksButtonsAndParentAndAnswers)
{
    const BoxCase& c = GetParam();
    // Stays null for the rows without a main window. No application runs in them, and the row that
    // expects one there relies on that for its failure text.
    wxWindow* parent = nullptr;
    if (c.overMainWindow) {
        ASSERT_TRUE(StartKelvane());
        parent = &Window();
    }
    // No row expects 0, so a box that was never answered fails the last check.
    int answer = 0;
    const auto showBox = [&] {
        answer =
            wxMessageBox("The disk is full", "Warning", c.buttons | wxICON_EXCLAMATION, parent);
    };

    if (c.failure) {
        // Exactly one failure must be reported, so a row may differ from its expectation in one
        // respect only.
        EXPECT_NONFATAL_FAILURE(wxTEST_DIALOG(showBox(), c.expectation), c.failure);
    } else {
        wxTEST_DIALOG(showBox(), c.expectation);
    }
    // Checked after a mismatch too: the Yes/No box that meets an OK expectation still returns
    // wxOK, so the calling code goes on.
    EXPECT_EQ(answer, c.answer);
}

const ExpectMessageBox kWarning = ExpectWarning("The disk is full");

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxExpectationTest,
    ::testing::Values(
        BoxCase{"OK over the main window", true, wxOK, kWarning, wxOK, nullptr},
        BoxCase{"OK over the main window, expected alone", true, wxOK, kWarning.WithoutParent(),
                wxOK, "belongs to the main window instead of no parent"},
        BoxCase{"Yes/No where OK is expected", true, wxYES_NO, kWarning, wxOK, "buttons of"},
        BoxCase{"OK where Yes/No is expected", true, wxOK, kWarning.AnsweringYesNo(wxID_NO), wxNO,
                "buttons of"},
        BoxCase{"Yes/No answered No", true, wxYES_NO, kWarning.AnsweringYesNo(wxID_NO), wxNO,
                nullptr},
        BoxCase{"Yes/No answered Yes", true, wxYES_NO, kWarning.AnsweringYesNo(wxID_YES), wxYES,
                nullptr},
        BoxCase{"alone, expected alone", false, wxOK, kWarning.WithoutParent(), wxOK, nullptr},
        BoxCase{"alone, expected over the main window", false, wxOK, kWarning, wxOK,
                "Kelvane has no main window"},
        BoxCase{"another text", true, wxOK, ExpectWarning("The disk is nearly full"), wxOK,
                "The disk is nearly full"},
        BoxCase{"another caption", true, wxOK,
                ExpectMessageBox("The disk is full", "Error", wxICON_EXCLAMATION), wxOK,
                "\"Error\""},
        BoxCase{"another icon", true, wxOK,
                ExpectMessageBox("The disk is full", "Warning", wxICON_ERROR), wxOK,
                "icon of the box"}),
    NameOfCase());

} // namespace
