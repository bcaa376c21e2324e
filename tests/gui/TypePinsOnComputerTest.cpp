// Settings > Type PINs on the computer, as the holder meets it: a check item of the Settings
// menu, off until chosen, kept in the settings file across a restart and a language switch;
// while it is on, every PIN operation takes the secrets from the keyboard dialogs even where
// the token reports a keypad, and the module receives them typed, never a keypad call.

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/menu.h>

#include "CaseName.h"
#include "MainWindowAccess.h"
#include "PinFlowFixture.h"
#include "gui/KelvaneFrame.h"
#include "gui/MyKelvaneFrame.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

// Both starting files leave out the TypePinsOnComputer line, so one found after an exit was
// written by the program itself.
const char kEnglish[] = "[Languages]\nSelected=60\n";
const char kLatvian[] = "[Languages]\nSelected=127\n";

// The line ends are dropped, a last line without one still counts, and an empty text gives no
// lines at all.
Lines LinesOf(const std::string& text)
{
    Lines lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The settings file's lines about the choice.
Lines StoredChoice(const std::string& settings)
{
    Lines stored;
    // Every line with the key is kept, not just the first, so a comparison with a list of one line
    // also fails when the key was stored twice.
    for (const std::string& line : LinesOf(settings))
        if (line.starts_with("TypePinsOnComputer"))
            stored.push_back(line);
    return stored;
}

// The two helpers ask for the window access on each call instead of keeping it, because a restart
// or a language switch puts another main window in place. Toggle only flips the item, so its
// outcome depends on the state before it.
class TypePinsOnComputerTest : public PinFlowTest
{
protected:
    static bool Checked()
    {
        return MainWindowTestAccess().MenuItemChecked(ID_MENU_TYPE_PINS_ON_COMPUTER);
    }
    static void Toggle() { MainWindowTestAccess().ToggleMenuItem(ID_MENU_TYPE_PINS_ON_COMPUTER); }
};

// ---- The menu item ----------------------------------------------------------------------

struct WordingCase
{
    const char* name;
    const char* settings;
    const char* label;
    const char* help;
};

void PrintTo(const WordingCase& c, std::ostream* out)
{
    *out << c.name;
}

class TypePinsOnComputerWordingTest : public TypePinsOnComputerTest,
                                      public ::testing::WithParamInterface<WordingCase>
{
};

TEST_P(TypePinsOnComputerWordingTest, IsACheckItemOfTheSettingsMenuOffUntilChosen)
{
    const WordingCase& c = GetParam();
    WriteSettingsFile(c.settings);
    ASSERT_TRUE(StartKelvane());

    wxMenu* settings = Window().GetMenuBar()->GetMenu(0);
    // Between the language and Follow the card reader, before the separator and Exit.
    ASSERT_EQ(settings->GetMenuItemCount(), 6u);
    // Positions count from 0 and separators count as items, so six items are positions 0 to 5. The
    // count asserted above also makes sure that positions 2 and 3 exist before they are
    // dereferenced.
    const wxMenuItem* item = settings->FindItemByPosition(2);
    EXPECT_EQ(item->GetId(), ID_MENU_TYPE_PINS_ON_COMPUTER);
    EXPECT_EQ(item->GetKind(), wxITEM_CHECK);
    // The label text comes without mnemonic marks or an accelerator, so the cases hold the plain
    // wording, compared as UTF-8.
    EXPECT_EQ(item->GetItemLabelText().utf8_string(), c.label);
    EXPECT_EQ(item->GetHelp().utf8_string(), c.help);
    EXPECT_EQ(settings->FindItemByPosition(3)->GetId(), ID_MENU_FOLLOW_CARD_READER);
    EXPECT_FALSE(Checked());

    // The settings are read after the program has ended, so that whatever it writes on its way out
    // is seen too.
    ExitKelvane();
    EXPECT_EQ(StoredChoice(ReadSettingsFile()), Lines{}) << "a choice nobody made was stored";
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TypePinsOnComputerWordingTest,
    ::testing::Values(
        WordingCase{
            "English", kEnglish, "Type PINs on the computer",
            "Type PINs and the PUK on the computer's keyboard even on a card reader with a keypad"},
        WordingCase{"Latvian", kLatvian, "Ievadīt PIN datora tastatūrā",
                    "Ievadīt PIN un PUK datora tastatūrā arī tad, ja karšu lasītājam ir sava "
                    "tastatūra"}),
    NameOfCase());

// ---- Kept ---------------------------------------------------------------------------------

TEST_F(TypePinsOnComputerTest, ChoosingItIsLoggedStoredAndReadBackAfterARestart)
{
    WriteSettingsFile(kEnglish);
    ASSERT_TRUE(StartKelvane());
    // The mark leaves the messages of the start out of the comparison below.
    MarkLog();

    Toggle();
    EXPECT_TRUE(Checked());
    EXPECT_EQ(NewLogMessages(), Lines{"Type PINs on the computer = on"});
    ExitKelvane();
    EXPECT_EQ(StoredChoice(ReadSettingsFile()), Lines{"TypePinsOnComputer=1"});

    ASSERT_TRUE(StartKelvane());
    EXPECT_TRUE(Checked()) << "the stored choice was not read back";
    MarkLog();
    // This toggle starts from the restored "on", so it turns the choice off.
    Toggle();
    EXPECT_FALSE(Checked());
    EXPECT_EQ(NewLogMessages(), Lines{"Type PINs on the computer = off"});
    ExitKelvane();
    // Turning the choice off stores an explicit 0, unlike a choice never made, which leaves no
    // line.
    EXPECT_EQ(StoredChoice(ReadSettingsFile()), Lines{"TypePinsOnComputer=0"});

    ASSERT_TRUE(StartKelvane());
    EXPECT_FALSE(Checked());
}

// A value the program never writes, as a holder's editing might leave it, counts as off.
TEST_F(TypePinsOnComputerTest, AStoredValueOtherThanOneIsOff)
{
    for (const char* value : {"yes", "2", "", "true"}) {
        // The key goes ahead of the [Languages] header, because a line below a header belongs to
        // that section.
        WriteSettingsFile(std::string("TypePinsOnComputer=") + value + "\n" + kEnglish);
        ASSERT_TRUE(StartKelvane());
        EXPECT_FALSE(Checked()) << "stored as \"" << value << "\"";
        ExitKelvane();
    }
    WriteSettingsFile(std::string("TypePinsOnComputer = 1 \n") + kEnglish);
    ASSERT_TRUE(StartKelvane());
    EXPECT_TRUE(Checked()) << "blanks around the stored 1";
}

TEST_F(TypePinsOnComputerTest, ALanguageSwitchKeepsTheChoiceInTheRebuiltWindow)
{
    WriteSettingsFile(kEnglish);
    ASSERT_TRUE(StartKelvane());
    Toggle();
    // Kept only to compare addresses: the old window may be gone after the switch, so this pointer
    // must not be dereferenced then.
    const MyKelvaneFrame* before = &Window();

    MainWindowTestAccess().ChooseMenu(ID_MENU_LATVIAN);
    // Pending events run first, so that a rebuild left to the event loop is done before the window
    // is looked at.
    ProcessEvents();

    ASSERT_NE(CurrentMainWindow(), before) << "the window was not rebuilt";
    const wxMenuItem* item = Window().GetMenuBar()->FindItem(ID_MENU_TYPE_PINS_ON_COMPUTER);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText().utf8_string(), "Ievadīt PIN datora tastatūrā");
    EXPECT_TRUE(Checked());
    ExitKelvane();
    EXPECT_EQ(StoredChoice(ReadSettingsFile()), Lines{"TypePinsOnComputer=1"});
}

// ---- What the PIN operations do with it ------------------------------------------------------

struct KeyboardCase
{
    const char* name;
    Operation operation;
    bool isPin2;
    const char* first; // the current PIN or the PUK
    const char* newPin;
    const char* box;
};

void PrintTo(const KeyboardCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeyboardOnAKeypadReaderTest : public TypePinsOnComputerTest,
                                    public ::testing::WithParamInterface<KeyboardCase>
{
protected:
    // As a member it is in place before the test body runs, so a buffer's length can be looked up
    // by its address after the operation.
    SecretWipes m_wipes;
};

// The new PINs are longer than the ones they replace, so that each length the module
// received tells which secret it was.
TEST_P(KeyboardOnAKeypadReaderTest, TakesTheSecretsTypedOnTheKeyboardAndNoKeypadCall)
{
    const KeyboardCase& c = GetParam();
    WriteSettingsFile(kEnglish);
    Connect(true);
    // Toggled after the connect: the choice has to reach the next operation without connecting
    // again.
    Toggle();
    MarkLog();

    WithDialogs([&] { Start(c.operation, c.isPin2); },
                {TypeAndConfirm(c.operation, c.first, c.newPin), Expect(ExpectInformation(c.box))});

    // A change logs in as the user with the current PIN and calls C_SetPIN; an unblock logs in as
    // the security officer with the PUK and calls C_InitPIN.
    const bool change = c.operation == Operation::Change;
    const Lines calls = {
        "C_GetTokenInfo", "C_OpenSession",  "C_Login",       change ? "C_SetPIN" : "C_InitPIN",
        "C_Logout",       "C_CloseSession", "C_GetTokenInfo"};
    ASSERT_EQ(Calls(), c.isPin2 ? AfterReaderCheck(calls) : calls);
    const std::vector<SimCallRecord> journal = Journal();
    // C_Login is the third call, index 2, and the call that sets the PIN follows at 3. For PIN2
    // the reader check puts two calls in front, which makes them 4 and 5. The assertion on the
    // whole list keeps these indexes valid.
    const SimCallRecord& login = journal.at(c.isPin2 ? 4 : 2);
    const SimCallRecord& perform = journal.at(c.isPin2 ? 5 : 3);
    EXPECT_EQ(login.user_type, static_cast<CK_USER_TYPE>(change ? CKU_USER : CKU_SO));
    // In PKCS #11 a null PIN pointer leaves the entry to the reader's keypad, so neither call may
    // carry one.
    for (const SimCallRecord* call : {&login, &perform}) {
        EXPECT_EQ(call->null_pins, 0) << call->function << " left the PINs to the keypad";
        EXPECT_EQ(call->result, static_cast<CK_RV>(CKR_OK)) << call->function;
    }
    // The journal gives the address of the secret, and the length recorded for that address tells
    // which secret lay there.
    EXPECT_EQ(m_wipes.Of(login.pin_addresses[0]).length, std::string(c.first).size());
    // C_SetPIN takes the old PIN and then the new one, so the new one is at index 1; C_InitPIN
    // takes the new PIN alone, at index 0. For UnblockPin1 the length must be 5, that of 54321.
    const void* newPin = perform.pin_addresses[change ? 1 : 0];
    EXPECT_EQ(m_wipes.Of(newPin).length, std::string(c.newPin).size());
    EXPECT_EQ(sim_keypad_prompting(kReader), 0);
    // The card itself has the last word: it must accept the new PIN. The journal was copied
    // before, so this login does not show in it.
    EXPECT_EQ(CardAnswerToLogin(PinSlot(c.isPin2), CKU_USER, c.newPin), static_cast<CK_RV>(CKR_OK));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, KeyboardOnAKeypadReaderTest,
    ::testing::Values(KeyboardCase{"ChangePin1", Operation::Change, false, kPin1, "543210",
                                   "PIN1 has been changed successfully"},
                      KeyboardCase{"ChangePin2", Operation::Change, true, kPin2, "7654321",
                                   "PIN2 has been changed successfully"},
                      KeyboardCase{"UnblockPin1", Operation::Unblock, false, kPuk, "54321",
                                   "PIN1 has been unblocked successfully"},
                      KeyboardCase{"UnblockPin2", Operation::Unblock, true, kPuk, "7654321",
                                   "PIN2 has been unblocked successfully"}),
    NameOfCase());

// Two toggles bring the choice back to off within one connection, and the operation must then go
// to the keypad as if it had never been on.
TEST_F(TypePinsOnComputerTest, TurnedOffAgainTheReadersKeypadServesOnceMore)
{
    WriteSettingsFile(kEnglish);
    Connect(true);
    Toggle();
    Toggle();
    QueueKeypad(Operation::Change, kPin1, "4321");
    HoldKeypad();

    WithDialogs([&] { Start(Operation::Change, false); },
                {OnReaderKeypad(Operation::Change),
                 Expect(ExpectInformation("PIN1 has been changed successfully"))});

    // With the keypad there is no C_Login or C_Logout: C_SetPIN covers both the current and the
    // new PIN, and stands at index 2.
    ASSERT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_SetPIN", "C_CloseSession",
                              "C_GetTokenInfo"}));
    EXPECT_EQ(Journal().at(2).null_pins, 1);
}

} // namespace
} // namespace pin_flow
