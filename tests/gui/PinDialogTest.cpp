// The keyboard PIN change and unblock dialogs as the card holder meets them: their words for
// PIN1 and PIN2, the rule that enables OK while the holder types, the digits-only fields, and
// what the caller gets back when the dialog ends.

#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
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
#include "gui/MyChangePinDlg.h"
#include "gui/MyUnblockPinDlg.h"
#include "gui/WipeString.h"
#include "gui/images/Images.h"

namespace {

// Two dialog classes, each built for PIN1 or PIN2, give these four kinds. WithDialog and
// DesignedSizeOf both branch on them, so a new kind has to be added to both: DesignedSizeOf gives
// anything that is not a change dialog the unblock size.
enum class PinDialog
{
    ChangePin1,
    ChangePin2,
    UnblockPin1,
    UnblockPin2,
};

// Builds the dialog of that kind over the parent, as the PIN flows do, and hands it on.
template <class Action>
void WithDialog(PinDialog kind, int triesLeft, wxWindow& parent, Action&& action)
{
    // The two classes are separate types, so the action must accept either one, which is why the
    // tests pass generic lambdas. The dialog is a local of its case and is destroyed as soon as
    // the action returns; no pointer to it or its fields may be used after that.
    switch (kind) {
    case PinDialog::ChangePin1: {
        // The last argument picks the PIN: false for PIN1, true for PIN2.
        MyChangePinDlg dialog(&parent, triesLeft, false);
        action(dialog);
        return;
    }
    case PinDialog::ChangePin2: {
        MyChangePinDlg dialog(&parent, triesLeft, true);
        action(dialog);
        return;
    }
    case PinDialog::UnblockPin1: {
        MyUnblockPinDlg dialog(&parent, triesLeft, false);
        action(dialog);
        return;
    }
    case PinDialog::UnblockPin2: {
        MyUnblockPinDlg dialog(&parent, triesLeft, true);
        action(dialog);
        return;
    }
    }
}

// The dialogs' sizes as they were designed; the unblock dialogs have a smallest size too.
DesignedSize DesignedSizeOf(PinDialog kind)
{
    if (kind == PinDialog::ChangePin1 || kind == PinDialog::ChangePin2)
        return {wxSize(346, 207)};
    return {wxSize(346, 210), wxSize(346, 210)};
}

// The secret the first field gives the caller: the current PIN or the PUK.
const wxString& FirstSecret(const MyChangePinDlg& dialog)
{
    return dialog.GetCurrentPin();
}

// Overloaded on the dialog's type, so a generic lambda can ask either dialog for its first value
// in the same way.
const wxString& FirstSecret(const MyUnblockPinDlg& dialog)
{
    return dialog.GetPuk();
}

// Shows the dialog for real, performs the steps inside its modal loop and returns what
// ShowModal returned.
template <class Dialog> int ShowModalWith(Dialog& dialog, std::function<void(Dialog&)> steps)
{
    // Zero is neither wxID_OK nor wxID_CANCEL, so a result that was never assigned cannot pass for
    // one of them. The variable is needed because wxTEST_DIALOG runs a statement and yields no
    // value.
    int result = 0;
    // The steps run while ShowModal is still on the stack, so they have to end the dialog
    // themselves; the callers finish theirs with a key, a button or a close request.
    wxTEST_DIALOG(result = dialog.ShowModal(), RunModal<Dialog>().Then(steps));
    return result;
}

// Looks at direct children alone and keeps their order, normally the order of creation. The
// wording test compares whole lists, so the order of the labels counts as well as their text.
std::vector<wxStaticText*> Labels(wxWindow& window)
{
    std::vector<wxStaticText*> labels;
    for (wxWindow* child : window.GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            labels.push_back(label);
    return labels;
}

// Precondition: the dialog has a button with the id wxID_OK.
wxButton& Ok(wxWindow& dialog)
{
    return *StandardButton(dialog, wxID_OK);
}

// Common start for the dialog suites: each of their tests needs the running program, whose window
// becomes the dialog's parent.
class PinDialogTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // build a dialog without the program.
        ASSERT_TRUE(StartKelvane());
    }
};

// ---------------------------------------------------------------------------------------
// Titles, labels, tries, size and the controls' set-up.

struct WordingCase
{
    const char* name;
    PinDialog kind;
    int triesLeft;
    const char* title;
    std::vector<std::string> labels; // first, new PIN, confirmation, tries
};

// GoogleTest finds PrintTo through the namespace of its argument, so it must stay beside the
// struct. Without it a failing case would be printed as raw bytes instead of its name. The same
// holds for the other case types below.
void PrintTo(const WordingCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinDialogWordingTest : public PinDialogTest, public ::testing::WithParamInterface<WordingCase>
{
};

TEST_P(PinDialogWordingTest, ShowsItsWordsAndIsReadyForTheFirstField)
{
    const WordingCase& expected = GetParam();

    // ShowModalWith and RunModal need the dialog's class as a template argument, but decltype of
    // the lambda's parameter is a reference, so the reference is removed first.
    WithDialog(expected.kind, expected.triesLeft, Window(), [&](auto& dialog) {
        using Dialog = std::remove_reference_t<decltype(dialog)>;
        EXPECT_EQ(dialog.GetTitle().utf8_string(), expected.title);
        // The labels are read before the dialog is shown, so the words and the tries count must be
        // in place once the constructor has run.
        std::vector<std::string> labels;
        for (wxStaticText* label : Labels(dialog))
            labels.push_back(label->GetLabel().utf8_string());
        EXPECT_EQ(labels, expected.labels);
        EXPECT_EQ(dialog.GetParent(), &Window());
        const long standardDialog = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
        // Masking first and then comparing requires all three style bits to be set, while any
        // other bits may be set or not.
        EXPECT_EQ(dialog.GetWindowStyleFlag() & standardDialog, standardDialog);

        // The checks inside the loop need a dialog on the screen: focus, for one, belongs to a
        // shown window.
        const int result = ShowModalWith<Dialog>(dialog, [&](Dialog& shown) {
            EXPECT_TRUE(
                HasItsDesignedSizeUnlessTheContentNeedsMore(shown, DesignedSizeOf(expected.kind)));
            const std::vector<wxTextCtrl*> fields = TextFields(shown);
            // A failed ASSERT leaves this lambda but not the whole test. It guards the use of
            // fields[0] further down.
            ASSERT_EQ(fields.size(), 3u);
            for (wxTextCtrl* field : fields) {
                EXPECT_TRUE(field->HasFlag(wxTE_PASSWORD)) << "a field shows its digits";
                EXPECT_TRUE(field->IsEmpty());
            }
            EXPECT_EQ(wxWindow::FindFocus(), fields[0]) << "the focus is not in the first field";
            EXPECT_FALSE(Ok(shown).IsEnabled()) << "OK is enabled with empty fields";
            EXPECT_EQ(shown.GetDefaultItem(), &Ok(shown)) << "OK is not the default button";
            EXPECT_TRUE(Ok(shown).GetBitmap().IsSameAs(GetOkButtonBitmap()));
            EXPECT_TRUE(
                StandardButton(shown, wxID_CANCEL)->GetBitmap().IsSameAs(GetCancelButtonBitmap()));
            // Escape ends the modal loop, which lets ShowModal return the wxID_CANCEL expected
            // below.
            PressEscape(*fields[0]);
        });
        EXPECT_EQ(result, wxID_CANCEL);
    });
}

// A change dialog counts the tries of its own PIN, an unblock dialog those of the PUK: ChangePin2
// with 1 reads "PIN2 Tries Left = 1", UnblockPin2 with 2 reads "PUK Tries Left = 2". The counts
// vary between the cases, so a number fixed in the dialog would be noticed.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, PinDialogWordingTest,
    ::testing::Values(
        WordingCase{
            "ChangePin1",
            PinDialog::ChangePin1,
            3,
            "Change PIN1",
            {"Current PIN1 : ", "New PIN1 : ", "Confirm New PIN1 : ", "PIN1 Tries Left = 3"}},
        WordingCase{
            "ChangePin2",
            PinDialog::ChangePin2,
            1,
            "Change PIN2",
            {"Current PIN2 : ", "New PIN2 : ", "Confirm New PIN2 : ", "PIN2 Tries Left = 1"}},
        WordingCase{"UnblockPin1",
                    PinDialog::UnblockPin1,
                    3,
                    "Unblock PIN1",
                    {"PUK : ", "New PIN1 : ", "Confirm New PIN1 : ", "PUK Tries Left = 3"}},
        WordingCase{"UnblockPin2",
                    PinDialog::UnblockPin2,
                    2,
                    "Unblock PIN2",
                    {"PUK : ", "New PIN2 : ", "Confirm New PIN2 : ", "PUK Tries Left = 2"}}),
    NameOfCase());

// ---------------------------------------------------------------------------------------
// Twice the text does not fit the designed size: each dialog grows as far as its content
// needs, in both directions, and nothing of it is cut off.

struct DialogCase
{
    const char* name;
    PinDialog kind;
};

void PrintTo(const DialogCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinDialogLargeTextTest : public PinDialogTest,
                               public ::testing::WithParamInterface<DialogCase>
{
private:
    // As a member it is constructed before SetUp starts the program and destroyed after TearDown,
    // so the larger text covers the dialog's whole life.
    LargerText m_largerText{2};
};

TEST_P(PinDialogLargeTextTest, GrowsAsFarAsItsContentNeeds)
{
    const PinDialog kind = GetParam().kind;
    WithDialog(kind, 3, Window(), [&](auto& dialog) {
        using Dialog = std::remove_reference_t<decltype(dialog)>;
        ShowModalWith<Dialog>(dialog, [&](Dialog& shown) {
            const DesignedSize designed = DesignedSizeOf(kind);
            EXPECT_TRUE(HasItsDesignedSizeUnlessTheContentNeedsMore(shown, designed));
            // The check above is also met by a dialog that kept its designed size. These two
            // demand more than 346 by 207 (or 210), which shows that the larger text really took
            // effect.
            EXPECT_GT(shown.GetSize().x, designed.size.x) << "the text was not made larger";
            EXPECT_GT(shown.GetSize().y, designed.size.y) << "the text was not made larger";
            // A PUK's eight digits, masked, stay in view in each field: none scrolled away.
            for (wxTextCtrl* field : TextFields(shown)) {
                TypeKeys(*field, "12345678");
                // Lets GTK handle the pending events, so that the field has caught up with the
                // typing before its scroll position is read.
                ProcessEvents();
                // Starts at -1 so that a property that could not be read is not mistaken for the
                // wanted 0.
                int scrolledAway = -1;
                // GTK's text entry reports here how many pixels of its text have scrolled out of
                // view. The result is written to an int, and the closing nullptr ends the argument
                // list.
                g_object_get(field->GetHandle(), "scroll-offset", &scrolledAway, nullptr);
                EXPECT_EQ(scrolledAway, 0) << "pixels of the digits scrolled out of the field";
            }
            PressEscape(*TextFields(shown)[0]);
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PinDialogLargeTextTest,
                         ::testing::Values(DialogCase{"ChangePin1", PinDialog::ChangePin1},
                                           DialogCase{"ChangePin2", PinDialog::ChangePin2},
                                           DialogCase{"UnblockPin1", PinDialog::UnblockPin1},
                                           DialogCase{"UnblockPin2", PinDialog::UnblockPin2}),
                         NameOfCase());

// ---------------------------------------------------------------------------------------
// The rule that enables OK, and what OK hands back.

struct EntryCase
{
    const char* name;
    PinDialog kind;
    const char* first; // current PIN or PUK
    const char* newPin;
    const char* confirmation;
    // The expected state of OK once all three fields are filled. It also decides what the caller
    // should get: the typed values, or empty strings after a cancel.
    bool okEnabled;
};

void PrintTo(const EntryCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinDialogEntryTest : public PinDialogTest, public ::testing::WithParamInterface<EntryCase>
{
};

TEST_P(PinDialogEntryTest, OkFollowsTheRuleAndGivesTheTypedValues)
{
    const EntryCase& entry = GetParam();

    WithDialog(entry.kind, 3, Window(), [&](auto& dialog) {
        using Dialog = std::remove_reference_t<decltype(dialog)>;
        const int result = ShowModalWith<Dialog>(dialog, [&](Dialog& shown) {
            const std::vector<wxTextCtrl*> fields = TextFields(shown);
            TypeKeys(*fields[0], entry.first);
            TypeKeys(*fields[1], entry.newPin);
            TypeKeys(*fields[2], entry.confirmation);
            // The state is read after the third field, because the rule takes all three values
            // together.
            EXPECT_EQ(Ok(shown).IsEnabled(), entry.okEnabled);
            // This asks the button and not the case's expectation. If the two disagree, the check
            // above has already failed, and the dialog still ends because the way out fits the
            // button's real state.
            if (Ok(shown).IsEnabled())
                PressButton(Ok(shown));
            else
                PressEscape(*fields[2]);
        });

        if (entry.okEnabled) {
            EXPECT_EQ(result, wxID_OK);
            EXPECT_EQ(FirstSecret(dialog), entry.first);
            EXPECT_EQ(dialog.GetNewPin(), entry.newPin);
        } else {
            // The fields did hold text when Escape was pressed, for example "123", "4321" and
            // "4321", yet both getters must give empty strings.
            EXPECT_EQ(result, wxID_CANCEL);
            EXPECT_TRUE(FirstSecret(dialog).empty());
            EXPECT_TRUE(dialog.GetNewPin().empty());
        }
    });
}

// The cases lie on both sides of each limit: three and four digits for PIN1, five and six for
// PIN2, seven and eight for the PUK. So "1234", "4321", "4321" enables OK for PIN1 but not for
// PIN2. The confirmation is tried with one digit changed, added or missing. A seven-digit PUK
// stays refused beside an eight-digit new PIN, so a long PIN cannot make up for it. A new PIN
// equal to the current one is accepted.
INSTANTIATE_TEST_SUITE_P(
    Entries, PinDialogEntryTest,
    ::testing::Values(
        EntryCase{"Pin1FourDigits", PinDialog::ChangePin1, "1234", "4321", "4321", true},
        EntryCase{"Pin1NothingTyped", PinDialog::ChangePin1, "", "", "", false},
        EntryCase{"Pin1CurrentThreeDigits", PinDialog::ChangePin1, "123", "4321", "4321", false},
        EntryCase{"Pin1NewThreeDigits", PinDialog::ChangePin1, "1234", "432", "432", false},
        EntryCase{"Pin1LongerPins", PinDialog::ChangePin1, "12345678", "876543210", "876543210",
                  true},
        EntryCase{"Pin1NewEqualsCurrent", PinDialog::ChangePin1, "1234", "1234", "1234", true},
        EntryCase{"Pin1ConfirmationOneDigitDifferent", PinDialog::ChangePin1, "1234", "4321",
                  "4322", false},
        EntryCase{"Pin1ConfirmationOneDigitLonger", PinDialog::ChangePin1, "1234", "4321", "43211",
                  false},
        EntryCase{"Pin1ConfirmationOneDigitShorter", PinDialog::ChangePin1, "1234", "43211", "4321",
                  false},
        EntryCase{"Pin2FourDigits", PinDialog::ChangePin2, "1234", "4321", "4321", false},
        EntryCase{"Pin2SixDigits", PinDialog::ChangePin2, "123456", "654321", "654321", true},
        EntryCase{"Pin2CurrentFiveDigits", PinDialog::ChangePin2, "12345", "654321", "654321",
                  false},
        EntryCase{"Pin2NewFiveDigits", PinDialog::ChangePin2, "123456", "65432", "65432", false},
        EntryCase{"UnblockPukSevenDigits", PinDialog::UnblockPin1, "1234567", "4321", "4321",
                  false},
        EntryCase{"UnblockPukSevenDigitsLongPin", PinDialog::UnblockPin1, "1234567", "87654321",
                  "87654321", false},
        EntryCase{"UnblockPukEightDigits", PinDialog::UnblockPin1, "12345678", "4321", "4321",
                  true},
        EntryCase{"UnblockPin1NewThreeDigits", PinDialog::UnblockPin1, "12345678", "432", "432",
                  false},
        EntryCase{"UnblockConfirmationOneDigitDifferent", PinDialog::UnblockPin1, "12345678",
                  "4321", "4320", false},
        EntryCase{"UnblockConfirmationOneDigitLonger", PinDialog::UnblockPin1, "12345678", "4321",
                  "43210", false},
        EntryCase{"UnblockPin2NewFourDigits", PinDialog::UnblockPin2, "12345678", "4321", "4321",
                  false},
        EntryCase{"UnblockPin2NewSixDigits", PinDialog::UnblockPin2, "12345678", "654321", "654321",
                  true},
        EntryCase{"UnblockPin2PukSevenDigits", PinDialog::UnblockPin2, "1234567", "654321",
                  "654321", false}),
    NameOfCase());

// ---------------------------------------------------------------------------------------
// What every field does alike, in both dialogs.

struct KindCase
{
    const char* name;
    PinDialog kind;
    // Entry i goes into field i: current PIN or PUK, new PIN, confirmation. The test loops use one
    // index for both, so the order must match that of the fields.
    const char* validEntry[3]; // an entry that enables OK
};

void PrintTo(const KindCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinDialogFieldTest : public PinDialogTest, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(PinDialogFieldTest, ErasingADigitFromAnyFieldDisablesOk)
{
    const KindCase& kind = GetParam();

    WithDialog(kind.kind, 3, Window(), [&](auto& dialog) {
        using Dialog = std::remove_reference_t<decltype(dialog)>;
        ShowModalWith<Dialog>(dialog, [&](Dialog& shown) {
            const std::vector<wxTextCtrl*> fields = TextFields(shown);
            for (std::size_t i = 0; i < fields.size(); ++i)
                TypeKeys(*fields[i], kind.validEntry[i]);
            // OK has to be enabled at the start, or finding it disabled after an erased digit
            // would prove nothing.
            ASSERT_TRUE(Ok(shown).IsEnabled());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                SCOPED_TRACE("field " + std::to_string(i + 1));
                // Kept before erasing, so that the very same digit can be typed back.
                const wxString last = fields[i]->GetValue().Last();
                // One digit less breaks the rule in each field: a current PIN of "1234" becomes
                // "123", which is too short, and a confirmation of "432" no longer equals "4321".
                PressBackspace(*fields[i]);
                EXPECT_FALSE(Ok(shown).IsEnabled());
                // The field is completed again before the loop moves on; otherwise OK would stay
                // disabled because of this field and the next one would not be tested.
                TypeKeys(*fields[i], last);
                EXPECT_TRUE(Ok(shown).IsEnabled());
            }
            PressEscape(*fields[0]);
        });
    });
}

TEST_P(PinDialogFieldTest, LettersAndA65thDigitDoNotAppear)
{
    WithDialog(GetParam().kind, 3, Window(), [&](auto& dialog) {
        using Dialog = std::remove_reference_t<decltype(dialog)>;
        ShowModalWith<Dialog>(dialog, [&](Dialog& shown) {
            // The character comes first and the repeat count second: sixty-four sevens.
            const wxString sixtyFourDigits = wxString('7', 64);
            for (wxTextCtrl* field : TextFields(shown)) {
                // Letters of either case, the space and the hyphen are dropped while the digits
                // around them stay in order, which leaves "12345".
                TypeKeys(*field, "1a2B3 4-5x");
                EXPECT_EQ(field->GetValue(), "12345");
                // ChangeValue empties the field without sending a text event, so the second round
                // starts from nothing.
                field->ChangeValue(wxEmptyString);
                // The 65th digit is an 8 after sixty-four sevens, so the comparison would also
                // show it if it had replaced an earlier digit.
                TypeKeys(*field, sixtyFourDigits + "8");
                EXPECT_EQ(field->GetValue(), sixtyFourDigits);
            }
            PressEscape(*TextFields(shown)[0]);
        });
    });
}

TEST_P(PinDialogFieldTest, TheFieldsAreEmptiedWhenTheDialogGoes)
{
    const KindCase& kind = GetParam();
    // Declared outside WithDialog because the handlers below write to it while the dialog is being
    // destroyed, after the lambda has returned.
    std::vector<std::string> atDestruction;

    WithDialog(kind.kind, 3, Window(), [&](auto& dialog) {
        using Dialog = std::remove_reference_t<decltype(dialog)>;
        // A field is destroyed with its dialog, after the dialog's own clean-up.
        for (wxTextCtrl* field : TextFields(dialog))
            field->Bind(wxEVT_DESTROY, [field, &atDestruction](wxWindowDestroyEvent& event) {
                // Destroy events also travel up from child windows, so the handler records just
                // the field's own.
                if (event.GetEventObject() == field)
                    atDestruction.push_back(field->GetValue().utf8_string());
                // Skipping lets the remaining handlers see the event as well.
                event.Skip();
            });
        const int result = ShowModalWith<Dialog>(dialog, [&](Dialog& shown) {
            const std::vector<wxTextCtrl*> fields = TextFields(shown);
            for (std::size_t i = 0; i < fields.size(); ++i)
                TypeKeys(*fields[i], kind.validEntry[i]);
            // Ends with OK, not with a cancel: the fields must be emptied even when the secrets
            // were accepted and handed over.
            PressButton(Ok(shown));
        });
        ASSERT_EQ(result, wxID_OK);
        // Between the end of ShowModal and the dialog's destruction the caller must still be able
        // to fetch the secret.
        EXPECT_EQ(FirstSecret(dialog), kind.validEntry[0]);
    });

    // Exactly three empty strings: a shorter list would mean that a field's destruction was not
    // seen, and any text would be a digit string left behind.
    EXPECT_EQ(atDestruction, std::vector<std::string>(3, ""));
}

// The current PINs and the PUKs have the shortest length that enables OK. The erasing test depends
// on that: with a five-digit current PIN1, one erased digit would leave four and OK would stay
// enabled.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, PinDialogFieldTest,
    ::testing::Values(KindCase{"ChangePin1", PinDialog::ChangePin1, {"1234", "4321", "4321"}},
                      KindCase{"ChangePin2", PinDialog::ChangePin2, {"123456", "654321", "654321"}},
                      KindCase{"UnblockPin1", PinDialog::UnblockPin1, {"12345678", "4321", "4321"}},
                      KindCase{
                          "UnblockPin2", PinDialog::UnblockPin2, {"12345678", "654321", "654321"}}),
    NameOfCase());

// ---------------------------------------------------------------------------------------
// Text that got into a field without keys (pasted) is refused at OK in the program's words.

struct PasteCase
{
    const char* name;
    PinDialog kind;
    const char* values[3]; // what the fields hold, as pasted
    // Index of the field to correct: 0 for the current PIN or PUK, 1 for the new PIN, whose
    // confirmation is then corrected too.
    std::size_t fieldToRetype;
    const char* retyped;
};

void PrintTo(const PasteCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinDialogPasteTest : public PinDialogTest, public ::testing::WithParamInterface<PasteCase>
{
};

TEST_P(PinDialogPasteTest, PastedLettersAreRefusedAtOkWithoutQuotingThem)
{
    const PasteCase& paste = GetParam();

    WithDialog(paste.kind, 3, Window(), [&](auto& dialog) {
        using Dialog = std::remove_reference_t<decltype(dialog)>;
        // ShowModalWith is not used here, because the same dialog is worked on twice with a
        // warning box in between, and both windows have to be announced to the test hook.
        int result = 0;
        wxTEST_DIALOG(result = dialog.ShowModal(),
                      RunModal<Dialog>()
                          .Then([&](Dialog& shown) {
                              const std::vector<wxTextCtrl*> fields = TextFields(shown);
                              // SetValue stands for the paste: no key is pressed, so nothing is
                              // filtered on the way in. Unlike ChangeValue it does send a text
                              // event, as an edit would.
                              for (std::size_t i = 0; i < fields.size(); ++i)
                                  fields[i]->SetValue(wxString::FromUTF8(paste.values[i]));
                              // Each pasted set has enough characters and a matching confirmation:
                              // "12x4" counts as four. The refusal therefore has to come from the
                              // check made when OK is pressed.
                              PressButton(Ok(shown));
                              // By now the warning has been answered, and the dialog must still be
                              // open for the second step.
                              EXPECT_TRUE(shown.IsModal()) << "the dialog ended with letters";
                          })
                          .Then([&](Dialog& shown) {
                              const std::vector<wxTextCtrl*> fields = TextFields(shown);
                              // The new PIN's confirmation follows it.
                              std::vector<std::size_t> retype{paste.fieldToRetype};
                              if (paste.fieldToRetype == 1)
                                  retype.push_back(2);
                              for (std::size_t i : retype) {
                                  // Emptied first, because the typed digits would otherwise join
                                  // the pasted text.
                                  fields[i]->SetValue(wxEmptyString);
                                  TypeKeys(*fields[i], paste.retyped);
                              }
                              PressButton(Ok(shown));
                          }),
                      ExpectValidationWarning("Only digits are allowed in this field."));

        EXPECT_EQ(result, wxID_OK);
        // The field that was not corrected must come back as it was pasted. For NewPin2 the first
        // value stays "123456" and the new PIN is the retyped "654321".
        const char* first = paste.fieldToRetype == 0 ? paste.retyped : paste.values[0];
        const char* newPin = paste.fieldToRetype == 1 ? paste.retyped : paste.values[1];
        EXPECT_EQ(FirstSecret(dialog).utf8_string(), first);
        EXPECT_EQ(dialog.GetNewPin().utf8_string(), newPin);
    });
}

// The pastes hold a letter, a space, a capital O where a zero belongs, and full-width digits. The
// last are digits in Unicode but not the characters 0 to 9, so a check that asks for any Unicode
// digit would let them through.
INSTANTIATE_TEST_SUITE_P(
    Pastes, PinDialogPasteTest,
    ::testing::Values(
        PasteCase{"CurrentPin1", PinDialog::ChangePin1, {"12x4", "4321", "4321"}, 0, "1234"},
        PasteCase{"NewPin2", PinDialog::ChangePin2, {"123456", "65 321", "65 321"}, 1, "654321"},
        PasteCase{"Puk", PinDialog::UnblockPin1, {"1234567O", "4321", "4321"}, 0, "12345670"},
        PasteCase{"UnblockNewPin1",
                  PinDialog::UnblockPin1,
                  {"12345678", "４３２１", "４３２１"},
                  1,
                  "4321"}),
    NameOfCase());

// ---------------------------------------------------------------------------------------
// Every way out but OK cancels, and the caller then gets nothing.

struct CancelCase
{
    const char* name;
    PinDialog kind;
    // Takes the common base class, so one function serves both dialog types.
    std::function<void(wxDialog&)> cancel;
};

void PrintTo(const CancelCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinDialogCancelTest : public PinDialogTest, public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P(PinDialogCancelTest, EndsWithCancelAndGivesNothing)
{
    const CancelCase& way = GetParam();

    WithDialog(way.kind, 3, Window(), [&](auto& dialog) {
        using Dialog = std::remove_reference_t<decltype(dialog)>;
        const int result = ShowModalWith<Dialog>(dialog, [&](Dialog& shown) {
            const std::vector<wxTextCtrl*> fields = TextFields(shown);
            // Eight digits are enough for a current PIN1, a current PIN2 and a PUK, and six for
            // either new PIN, so one set of values suits all the kinds.
            TypeKeys(*fields[0], "12345678");
            TypeKeys(*fields[1], "654321");
            TypeKeys(*fields[2], "654321");
            // The entry is complete at this point, so the empty getters below are the result of
            // the cancel and not of missing input.
            ASSERT_TRUE(Ok(shown).IsEnabled());
            way.cancel(shown);
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_TRUE(FirstSecret(dialog).empty());
        EXPECT_TRUE(dialog.GetNewPin().empty());
    });
}

void PressCancel(wxDialog& dialog)
{
    PressButton(*StandardButton(dialog, wxID_CANCEL));
}

void PressEscapeInLastField(wxDialog& dialog)
{
    // Escape is pressed in the last field, whereas the other tests mostly press it in the first,
    // so it has to work wherever the holder stopped typing.
    PressEscape(*TextFields(dialog).back());
}

void CloseFromTheWindowManager(wxDialog& dialog)
{
    // Close sends the same close event that the title bar's close box leads to.
    dialog.Close();
}

// Each of the three ways out is tried on both the change and the unblock dialog.
INSTANTIATE_TEST_SUITE_P(
    WaysOut, PinDialogCancelTest,
    ::testing::Values(
        CancelCase{"ChangeCancelButton", PinDialog::ChangePin2, PressCancel},
        CancelCase{"ChangeEscape", PinDialog::ChangePin1, PressEscapeInLastField},
        CancelCase{"ChangeCloseBox", PinDialog::ChangePin1, CloseFromTheWindowManager},
        CancelCase{"UnblockCancelButton", PinDialog::UnblockPin1, PressCancel},
        CancelCase{"UnblockEscape", PinDialog::UnblockPin2, PressEscapeInLastField},
        CancelCase{"UnblockCloseBox", PinDialog::UnblockPin1, CloseFromTheWindowManager}),
    NameOfCase());

// ---------------------------------------------------------------------------------------

TEST(WipeStringTest, OverwritesTheCharactersWhereTheyLieAndEmptiesTheString)
{
    wxString secret("73910582");
    // Points into the string's own buffer and has to be taken before the wipe, so that the same
    // memory can be examined afterwards.
    const wxStringCharType* characters = secret.wx_str();
    // Kept because the string reports a length of zero once it has been wiped.
    const std::size_t length = secret.length();

    WipeString(secret);

    EXPECT_TRUE(secret.empty());
    // Emptying keeps the string's buffer, so the old characters can be looked at.
    ASSERT_EQ(secret.wx_str(), characters);
    // Runs over all eight old positions. Emptying a string by itself puts a terminator at the
    // first one, so it is the later positions that show the characters were overwritten.
    for (std::size_t i = 0; i < length; ++i)
        EXPECT_EQ(characters[i], wxStringCharType(0)) << "character " << i << " survived";
}

} // namespace
