// A dialog that runs its own modal loop while the test types into its fields and presses
// its buttons: the fields' digits-only validator, the rule that enables OK, the dialog's OK
// handling and its validation box all run as they do for a user.

#include <chrono>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "DialogInput.h"
#include "DialogTesting.h"
#include "KelvaneAppTest.h"
#include "RealModalLoop.h"

namespace {

using namespace std::chrono_literals;

// Made for this test, shaped like a keyboard PIN dialog: a code and its confirmation, digits
// only, at most eight; OK enabled once the code has four digits and the confirmation
// matches; OK keeps the code.
class CodeDialog : public wxDialog
{
public:
    // The parent is the window the dialog belongs to. The dialog itself lives on the stack of each
    // test, so it can still be read after its modal loop has ended.
    explicit CodeDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Change the code")
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // The loop fills both members through their addresses, so the two fields get the same
        // style, validator, limit and handler. The code comes first because the fixture finds the
        // fields by position.
        for (wxTextCtrl** field : {&m_code, &m_confirmation}) {
            *field = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                    wxTE_PASSWORD, wxTextValidator(wxFILTER_DIGITS));
            (*field)->SetMaxLength(8);
            (*field)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ApplyRule(); });
            sizer->Add(*field, 0, wxEXPAND | wxALL, 5);
        }
        sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
        SetSizerAndFit(sizer);
        // No text event has come yet to run ApplyRule, so the empty fields need OK disabled here.
        FindWindow(wxID_OK)->Disable();
        // A handler bound to the button runs before the dialog's own. Skip passes the event on to
        // that one, which validates the fields and ends the loop; without it OK would only store
        // the code.
        FindWindow(wxID_OK)->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            m_kept = m_code->GetValue();
            event.Skip();
        });
    }

    // Empty until OK is first pressed, then the code as it stood at the last press, even if the
    // validation that follows refused it.
    wxString Kept() const { return m_kept; }

private:
    // Runs at each text change in either field, so erasing a digit takes OK away again just as
    // typing gives it.
    void ApplyRule()
    {
        // Length and equality are all that count here: "1234" with "123" leaves OK disabled, while
        // "12x4" in both fields enables it and is left to the validator. The upper limit is kept
        // by the fields themselves.
        FindWindow(wxID_OK)->Enable(m_code->GetValue().length() >= 4 &&
                                    m_confirmation->GetValue() == m_code->GetValue());
    }

    // Both fields are child windows, which the dialog destroys; these pointers do not own them.
    wxTextCtrl* m_code = nullptr;
    wxTextCtrl* m_confirmation = nullptr;
    wxString m_kept;
};

class KeyboardDialogTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        ASSERT_TRUE(StartKelvane());
    }

    // Position 0 is the code and position 1 the confirmation, the order in which the constructor
    // creates them.
    static wxTextCtrl& Code(CodeDialog& dialog) { return *TextFields(dialog).at(0); }
    static wxTextCtrl& Confirmation(CodeDialog& dialog) { return *TextFields(dialog).at(1); }
    static wxButton& Ok(CodeDialog& dialog) { return *StandardButton(dialog, wxID_OK); }
};

TEST_F(KeyboardDialogTest, TypedDigitsEnableOkAndOkEndsTheDialog)
{
    CodeDialog dialog(&Window());
    int result = 0;

    // ShowModal blocks until the dialog ends, so the step given to Then runs inside its loop and
    // the result can be checked only afterwards.
    wxTEST_DIALOG(result = dialog.ShowModal(), RunModal<CodeDialog>().Then([](CodeDialog& shown) {
        TypeKeys(Code(shown), "1234");
        EXPECT_FALSE(Ok(shown).IsEnabled());
        TypeKeys(Confirmation(shown), "1234");
        EXPECT_TRUE(Ok(shown).IsEnabled());
        // Shows that a valid code alone does not end the dialog; the press that follows does.
        EXPECT_TRUE(shown.IsModal());
        PressButton(Ok(shown));
    }));

    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.Kept(), "1234");
}

TEST_F(KeyboardDialogTest, TheDigitsOnlyValidatorRefusesOtherKeys)
{
    CodeDialog dialog(&Window());

    wxTEST_DIALOG(dialog.ShowModal(), RunModal<CodeDialog>().Then([](CodeDialog& shown) {
        // Of these seven keys the letter, the hyphen and the space are dropped, which leaves the
        // four digits.
        TypeKeys(Code(shown), "1a2-3 4");
        EXPECT_EQ(Code(shown).GetValue(), "1234");
        // Nothing else in this step ends the dialog, so without Escape it would stay open until
        // the watchdog.
        PressEscape(Code(shown));
    }));
}

TEST_F(KeyboardDialogTest, KeysBeyondTheLengthLimitAreNotInserted)
{
    CodeDialog dialog(&Window());

    wxTEST_DIALOG(dialog.ShowModal(), RunModal<CodeDialog>().Then([](CodeDialog& shown) {
        // Nine digits against a limit of eight: the last one is dropped and the first eight stay.
        TypeKeys(Code(shown), "123456789");
        EXPECT_EQ(Code(shown).GetValue(), "12345678");
        PressEscape(Code(shown));
    }));
}

TEST_F(KeyboardDialogTest, BackspaceErasesADigitAndTheRuleFollows)
{
    CodeDialog dialog(&Window());

    wxTEST_DIALOG(dialog.ShowModal(), RunModal<CodeDialog>().Then([](CodeDialog& shown) {
        TypeKeys(Code(shown), "1234");
        TypeKeys(Confirmation(shown), "1234");
        // Erasing sends a text event too, so ApplyRule compares "1234" with "123" and disables OK.
        PressBackspace(Confirmation(shown));
        EXPECT_EQ(Confirmation(shown).GetValue(), "123");
        EXPECT_FALSE(Ok(shown).IsEnabled());
        PressEscape(Confirmation(shown));
    }));
}

TEST_F(KeyboardDialogTest, EscapeCancels)
{
    CodeDialog dialog(&Window());
    int result = 0;

    wxTEST_DIALOG(result = dialog.ShowModal(), RunModal<CodeDialog>().Then([](CodeDialog& shown) {
        TypeKeys(Code(shown), "12");
        PressEscape(Code(shown));
    }));

    EXPECT_EQ(result, wxID_CANCEL);
}

TEST_F(KeyboardDialogTest, PastedLettersAreRefusedAtOkAndTheDialogStaysOpen)
{
    CodeDialog dialog(&Window());
    int result = 0;

    // Pasting bypasses the key filter (it changes the value as a whole, with one text event);
    // the validator's box at OK catches it.
    wxTEST_DIALOG(result = dialog.ShowModal(), RunModal<CodeDialog>().Then([](CodeDialog& shown) {
        // After this call the confirmation is still empty and OK stays disabled. The next call
        // makes both values equal and four characters long, so the press gets as far as the
        // validator.
        Code(shown).SetValue("12x4");
        Confirmation(shown).SetValue("12x4");
        // The validator's box comes up during this press and is answered by the second expectation
        // given to wxTEST_DIALOG.
        PressButton(Ok(shown));
        EXPECT_TRUE(shown.IsModal()) << "the dialog ended with a refused code";
        // The fields are emptied first so that the typed digits do not join the refused text.
        Code(shown).SetValue("");
        Confirmation(shown).SetValue("");
        TypeKeys(Code(shown), "4321");
        TypeKeys(Confirmation(shown), "4321");
        PressButton(Ok(shown));
    }),
                  ExpectValidationWarning("'12x4' contains invalid character(s)"));

    EXPECT_EQ(result, wxID_OK);
    // The first press had already stored "12x4"; the second one replaced it.
    EXPECT_EQ(dialog.Kept(), "4321");
}

TEST_F(KeyboardDialogTest, ADisabledOkCannotBePressed)
{
    CodeDialog dialog(&Window());
    int result = 0;

    wxTEST_DIALOG(result = dialog.ShowModal(), RunModal<CodeDialog>().Then([](CodeDialog& shown) {
        TypeKeys(Code(shown), "12");
        // The failure that PressButton reports is caught here and required; a press that went
        // through would fail the test instead.
        EXPECT_NONFATAL_FAILURE(PressButton(Ok(shown)), "is disabled and cannot be clicked");
        EXPECT_TRUE(shown.IsModal());
        PressEscape(Code(shown));
    }));

    EXPECT_EQ(result, wxID_CANCEL);
}

TEST_F(KeyboardDialogTest, TheWatchdogEndsADialogThatTheStepsLeaveOpen)
{
    CodeDialog dialog(&Window());
    int result = 0;

    // The only step types two digits and ends nothing, so the shortened limit runs out and the
    // watchdog reports the failure expected here.
    EXPECT_NONFATAL_FAILURE(
        wxTEST_DIALOG(result = dialog.ShowModal(),
                      RunModal<CodeDialog>()
                          .Then([](CodeDialog& shown) { TypeKeys(Code(shown), "12"); })
                          .WatchdogAfter(300ms)),
        "\"Change the code\" was still open after 300 ms, after its last step");

    // The watchdog ends the loop as a cancel. The result started at 0, so this value can only come
    // from ShowModal.
    EXPECT_EQ(result, wxID_CANCEL);
}

TEST_F(KeyboardDialogTest, StepsTheDialogDidNotReachFailTheTest)
{
    CodeDialog dialog(&Window());

    // Escape in the first step ends the loop while the second is still waiting, so the second
    // never types and is reported as not reached.
    EXPECT_NONFATAL_FAILURE(
        wxTEST_DIALOG(dialog.ShowModal(),
                      RunModal<CodeDialog>()
                          .Then([](CodeDialog& shown) { PressEscape(Code(shown)); })
                          .Then([](CodeDialog& shown) { TypeKeys(Code(shown), "1"); })),
        "\"Change the code\" ended before the test's step 2 of 2");
}

} // namespace
