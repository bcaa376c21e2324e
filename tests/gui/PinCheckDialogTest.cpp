// The keyboard PIN check dialog as the card holder meets it: its words for PIN1 and PIN2, its
// one digits-only field, the length that enables OK, and what the caller gets back when the
// dialog ends.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "CaseName.h"
#include "DesignedSize.h"
#include "DialogInput.h"
#include "DialogTesting.h"
#include "KelvaneAppTest.h"
#include "LargerText.h"
#include "RealModalLoop.h"
#include "gui/MyCheckPinDlg.h"
#include "gui/images/Images.h"

namespace {

using Lines = std::vector<std::string>;

// Sized to its content, which the holder may make larger but not smaller.
const DesignedSize kContentSizedAtTheLeast{wxSize(0, 0), wxSize(0, 0)};

// Shows the dialog for real, performs the steps inside its modal loop and returns what
// ShowModal returned.
int ShowModalWith(MyCheckPinDlg& dialog, const std::function<void(MyCheckPinDlg&)>& steps)
{
    // The macro runs the statement while matching the modal dialogs it opens against the
    // expectations, so the value of ShowModal has to leave through a local. The starting 0 is
    // neither wxID_OK nor wxID_CANCEL, so a loop that never ran cannot pass for either end.
    int result = 0;
    wxTEST_DIALOG(result = dialog.ShowModal(), RunModal<MyCheckPinDlg>().Then(steps));
    return result;
}

wxButton& Ok(wxWindow& dialog)
{
    return *StandardButton(dialog, wxID_OK);
}

wxTextCtrl& PinField(wxWindow& dialog)
{
    const std::vector<wxTextCtrl*> fields = TextFields(dialog);
    // A fatal ASSERT cannot stand in a function that returns a value, so the count is only
    // expected here. With no field at all, at() below throws instead of reading past the vector.
    EXPECT_EQ(fields.size(), 1u) << "a check takes the PIN alone";
    return *fields.at(0);
}

class PinCheckDialogTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use
        // Window() as the parent without asking whether the program started.
        ASSERT_TRUE(StartKelvane());
    }
};

struct WordingCase
{
    const char* name;
    bool isPin2;
    int triesLeft;
    const char* title;
    Lines labels; // the warning (its lines joined), the field's, the tries
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. A failing case is then reported by its name and not as raw bytes.
void PrintTo(const WordingCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinCheckDialogWordingTest : public PinCheckDialogTest,
                                  public ::testing::WithParamInterface<WordingCase>
{
};

TEST_P(PinCheckDialogWordingTest, ShowsItsWordsAndIsReadyForThePin)
{
    const WordingCase& expected = GetParam();
    MyCheckPinDlg dialog(&Window(), expected.triesLeft, expected.isPin2);

    EXPECT_EQ(dialog.GetTitle().utf8_string(), expected.title);
    Lines labels;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            // The warning is wrapped to the dialog with line breaks of the toolkit's.
            wxString text = label->GetLabel();
            text.Replace("\n", " ");
            labels.push_back(text.utf8_string());
        }
    // The lists are compared whole and in child order, so an extra, missing or moved label fails
    // as well as a wrong word.
    EXPECT_EQ(labels, expected.labels);
    EXPECT_EQ(dialog.GetParent(), &Window());
    const long standardDialog = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
    // Masking first asks for the three styles together and leaves the dialog free to carry others.
    EXPECT_EQ(dialog.GetWindowStyleFlag() & standardDialog, standardDialog);

    // Focus and the final size exist only once the dialog is on screen, so these checks run inside
    // the modal loop. The Escape at the end is what lets ShowModal return.
    const int result = ShowModalWith(dialog, [](MyCheckPinDlg& shown) {
        EXPECT_TRUE(HasItsDesignedSizeUnlessTheContentNeedsMore(shown, kContentSizedAtTheLeast));
        wxTextCtrl& field = PinField(shown);
        EXPECT_TRUE(field.HasFlag(wxTE_PASSWORD)) << "the field shows its digits";
        EXPECT_TRUE(field.IsEmpty());
        EXPECT_EQ(wxWindow::FindFocus(), &field) << "the focus is not in the field";
        EXPECT_FALSE(Ok(shown).IsEnabled()) << "OK is enabled with an empty field";
        EXPECT_EQ(shown.GetDefaultItem(), &Ok(shown)) << "OK is not the default button";
        // IsSameAs compares the shared image data, not pixels, so a button with a look-alike copy
        // of the picture would fail.
        EXPECT_TRUE(Ok(shown).GetBitmap().IsSameAs(GetOkButtonBitmap()));
        EXPECT_TRUE(
            StandardButton(shown, wxID_CANCEL)->GetBitmap().IsSameAs(GetCancelButtonBitmap()));
        PressEscape(field);
    });
    EXPECT_EQ(result, wxID_CANCEL);
}

// Adjacent literals join, so each list has three entries, not four. The tries differ, 3 and 1, so
// a number fixed in the label could not pass both cases.
INSTANTIATE_TEST_SUITE_P(
    Pins, PinCheckDialogWordingTest,
    ::testing::Values(
        WordingCase{"Pin1",
                    false,
                    3,
                    "Check PIN1",
                    {"Type PIN1 to find out whether you remember it right. Nothing on the card "
                     "changes, but a wrong PIN1 uses up one of its tries.",
                     "PIN1 : ", "PIN1 Tries Left = 3"}},
        WordingCase{"Pin2",
                    true,
                    1,
                    "Check PIN2",
                    {"Type PIN2 to find out whether you remember it right. Nothing on the card "
                     "changes, but a wrong PIN2 uses up one of its tries.",
                     "PIN2 : ", "PIN2 Tries Left = 1"}}),
    NameOfCase());

// Twice the text: the dialog grows as far as its content needs, and a PUK's length of digits,
// masked, stays in view.
class PinCheckDialogLargeTextTest : public PinCheckDialogTest
{
private:
    // As a member it is constructed before SetUp starts the program and lives until the fixture is
    // destroyed, so it covers the whole test.
    LargerText m_largerText{2};
};

TEST_F(PinCheckDialogLargeTextTest, GrowsAsFarAsItsContentNeeds)
{
    MyCheckPinDlg dialog(&Window(), 3, true);
    ShowModalWith(dialog, [](MyCheckPinDlg& shown) {
        EXPECT_TRUE(HasItsDesignedSizeUnlessTheContentNeedsMore(shown, kContentSizedAtTheLeast));
        TypeKeys(PinField(shown), "12345678");
        // The field may bring its scrolling up to date only when the event loop next runs, so
        // pending events are handled before the offset is read.
        ProcessEvents();
        // g_object_get leaves the variable untouched when it cannot read the property; starting
        // from -1 makes that fail instead of looking like an unscrolled field.
        int scrolledAway = -1;
        g_object_get(PinField(shown).GetHandle(), "scroll-offset", &scrolledAway, nullptr);
        EXPECT_EQ(scrolledAway, 0) << "pixels of the digits scrolled out of the field";
        PressEscape(PinField(shown));
    });
}

struct EntryCase
{
    const char* name;
    bool isPin2;
    const char* typed;
    // Also picks the expected ending: true means wxID_OK and the typed text, false means
    // wxID_CANCEL and an empty PIN.
    bool okEnabled;
};

void PrintTo(const EntryCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinCheckDialogEntryTest : public PinCheckDialogTest,
                                public ::testing::WithParamInterface<EntryCase>
{
};

// OK waits for the shortest PIN there can be; what was typed is handed back only at OK.
TEST_P(PinCheckDialogEntryTest, OkFollowsThePinsLengthAndGivesTheTypedPin)
{
    const EntryCase& entry = GetParam();
    MyCheckPinDlg dialog(&Window(), 3, entry.isPin2);

    const int result = ShowModalWith(dialog, [&](MyCheckPinDlg& shown) {
        TypeKeys(PinField(shown), entry.typed);
        EXPECT_EQ(Ok(shown).IsEnabled(), entry.okEnabled);
        // The way out follows the button's real state, not the expected one, so a mismatch is
        // reported above and the dialog still ends.
        if (Ok(shown).IsEnabled())
            PressButton(Ok(shown));
        else
            PressEscape(PinField(shown));
    });

    EXPECT_EQ(result, entry.okEnabled ? wxID_OK : wxID_CANCEL);
    EXPECT_EQ(dialog.GetPin().utf8_string(), entry.okEnabled ? entry.typed : "");
}

// The cases sit on both sides of each limit: PIN1 turns from 3 to 4 digits, PIN2 from 5 to 6.
// "1234" is therefore enough for PIN1 but ends in Cancel and "" for PIN2. Twelve digits show that
// a longer PIN1 keeps OK enabled.
INSTANTIATE_TEST_SUITE_P(Entries, PinCheckDialogEntryTest,
                         ::testing::Values(EntryCase{"Pin1Nothing", false, "", false},
                                           EntryCase{"Pin1ThreeDigits", false, "123", false},
                                           EntryCase{"Pin1FourDigits", false, "1234", true},
                                           EntryCase{"Pin1TwelveDigits", false, "123456789012",
                                                     true},
                                           EntryCase{"Pin2FourDigits", true, "1234", false},
                                           EntryCase{"Pin2FiveDigits", true, "12345", false},
                                           EntryCase{"Pin2SixDigits", true, "123456", true}),
                         NameOfCase());

TEST_F(PinCheckDialogTest, LettersAndA65thDigitDoNotAppear)
{
    MyCheckPinDlg dialog(&Window(), 3, false);
    ShowModalWith(dialog, [](MyCheckPinDlg& shown) {
        wxTextCtrl& field = PinField(shown);
        TypeKeys(field, "1a2B3 4-5x");
        // The a, B, space, minus and x are dropped one by one while the digits around them stay,
        // leaving 1, 2, 3, 4, 5.
        EXPECT_EQ(field.GetValue(), "12345");
        // The count to 64 must start from an empty field. ChangeValue, unlike SetValue, sends no
        // text event.
        field.ChangeValue(wxEmptyString);
        const wxString sixtyFourDigits = wxString('7', 64);
        // The 65th key is an 8 after 64 sevens, so the comparison would also notice if it replaced
        // a digit instead of being dropped.
        TypeKeys(field, sixtyFourDigits + "8");
        EXPECT_EQ(field.GetValue(), sixtyFourDigits);
        PressEscape(field);
    });
}

// Letters that got in without keys (pasted) are refused at OK in the program's words; the PIN
// typed again is taken.
TEST_F(PinCheckDialogTest, PastedLettersAreRefusedAtOk)
{
    MyCheckPinDlg dialog(&Window(), 3, false);
    int result = 0;

    // Two expectations are met in order: the PIN dialog, then the warning that pressing OK opens
    // while the first is still modal. That second box is why ShowModalWith does not serve here.
    wxTEST_DIALOG(result = dialog.ShowModal(),
                  RunModal<MyCheckPinDlg>()
                      .Then([](MyCheckPinDlg& shown) {
                          // SetValue bypasses the key filter as pasting does. Four characters
                          // reach PIN1's shortest length, so OK can be pressed although one is a
                          // letter.
                          PinField(shown).SetValue("12x4");
                          PressButton(Ok(shown));
                          EXPECT_TRUE(shown.IsModal()) << "the dialog ended with letters";
                      })
                      .Then([](MyCheckPinDlg& shown) {
                          // Without this the typed digits would join the refused text instead of
                          // forming a PIN of their own.
                          PinField(shown).SetValue(wxEmptyString);
                          TypeKeys(PinField(shown), "1234");
                          PressButton(Ok(shown));
                      }),
                  ExpectValidationWarning("Only digits are allowed in this field."));

    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.GetPin(), "1234");
}

// The field holds nothing once its dialog goes, OK or not.
TEST_F(PinCheckDialogTest, TheFieldIsEmptiedWhenTheDialogGoes)
{
    // Starts as a text no empty field can give, so the last check also fails if the destroy event
    // never comes. It is declared outside the block because the handler writes to it while the
    // dialog is being destroyed.
    std::string atDestruction = "not destroyed";
    {
        MyCheckPinDlg dialog(&Window(), 3, false);
        wxTextCtrl* field = &PinField(dialog);
        field->Bind(wxEVT_DESTROY, [field, &atDestruction](wxWindowDestroyEvent& event) {
            // Destroy events travel up from child windows, so only the field's own one is taken.
            if (event.GetEventObject() == field)
                atDestruction = field->GetValue().utf8_string();
            event.Skip();
        });
        const int result = ShowModalWith(dialog, [](MyCheckPinDlg& shown) {
            TypeKeys(PinField(shown), "1234");
            PressButton(Ok(shown));
        });
        ASSERT_EQ(result, wxID_OK);
        // The caller can still read the PIN after OK, as long as the dialog object lives; the
        // block's end then destroys it and fires the handler.
        EXPECT_EQ(dialog.GetPin(), "1234");
    }
    EXPECT_EQ(atDestruction, "");
}

struct CancelCase
{
    const char* name;
    std::function<void(wxDialog&)> cancel;
};

void PrintTo(const CancelCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinCheckDialogCancelTest : public PinCheckDialogTest,
                                 public ::testing::WithParamInterface<CancelCase>
{
};

// Every way out but OK cancels, and the caller then gets nothing.
TEST_P(PinCheckDialogCancelTest, EndsWithCancelAndGivesNothing)
{
    MyCheckPinDlg dialog(&Window(), 3, false);

    const int result = ShowModalWith(dialog, [](MyCheckPinDlg& shown) {
        TypeKeys(PinField(shown), "1234");
        // Cancelling must discard a PIN that OK would have returned, so the entry has to be
        // acceptable first. A failed ASSERT leaves only this lambda, not the test.
        ASSERT_TRUE(Ok(shown).IsEnabled());
        // GetParam is static, so the lambda reaches the case without capturing anything.
        GetParam().cancel(shown);
    });

    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_TRUE(dialog.GetPin().empty());
}

// Close() sends the same close event as the title bar's box, which a modal wxDialog turns into
// Cancel by default.
INSTANTIATE_TEST_SUITE_P(
    WaysOut, PinCheckDialogCancelTest,
    ::testing::Values(
        CancelCase{"CancelButton",
                   [](wxDialog& dialog) { PressButton(*StandardButton(dialog, wxID_CANCEL)); }},
        CancelCase{"Escape", [](wxDialog& dialog) { PressEscape(*TextFields(dialog).at(0)); }},
        CancelCase{"CloseBox", [](wxDialog& dialog) { dialog.Close(); }}),
    NameOfCase());

} // namespace
