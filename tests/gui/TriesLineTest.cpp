// The line beside each certificate page's PIN buttons: the state of the page's PIN (and of the
// PUK when it runs low), from the token flags card reading already has, and read once more
// after every PIN change or unblock, whatever came of it.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "HolderCertificates.h"
#include "MainWindowAccess.h"
#include "PinFlowFixture.h"
#include "gui/ReadableColours.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

// Looks the label up anew at each call, so the text is the one shown at that moment.
std::string TriesLine(CertificatePage page)
{
    return MainWindowTestAccess().PinStateLine(page)->GetLabel().utf8_string();
}

struct FlagCase
{
    const char* name;
    // The flags are all the line has to go by: PKCS#11 gives no number of tries. A low count is
    // worded as 2 tries, the final try as the last one.
    CK_FLAGS flags;
    const char* line;
    // Whether the line must stand out, in bold and in another colour than a line without trouble.
    bool warns;
};

void PrintTo(const FlagCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every way the PIN flows read the flags, and the PUK's states beside them.
const FlagCase kFlagCases[] = {
    {"NoStateFlag", CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED | CKF_TOKEN_INITIALIZED,
     "PIN1 is not blocked", false},
    {"CountLow", CKF_USER_PIN_COUNT_LOW, "PIN1: 2 tries left", true},
    {"FinalTry", CKF_USER_PIN_FINAL_TRY, "PIN1: last try", true},
    {"Locked", CKF_USER_PIN_LOCKED, "PIN1 is blocked: unblock it with the PUK", true},
    {"CountLowAndFinalTry", CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY, "PIN1: last try",
     true},
    // The flows offer the tries a low flag names even beside the locked flag; so does the line.
    {"CountLowAndLocked", CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_LOCKED, "PIN1: 2 tries left", true},
    {"FinalTryAndLocked", CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_LOCKED, "PIN1: last try", true},
    {"PukCountLow", CKF_SO_PIN_COUNT_LOW, "PIN1 is not blocked; PUK: 2 tries left", true},
    {"PukFinalTry", CKF_SO_PIN_FINAL_TRY, "PIN1 is not blocked; PUK: last try", true},
    {"PukLocked", CKF_SO_PIN_LOCKED, "PIN1 is not blocked; PUK is blocked", true},
    {"PukCountLowAndLocked", CKF_SO_PIN_COUNT_LOW | CKF_SO_PIN_LOCKED,
     "PIN1 is not blocked; PUK: 2 tries left", true},
    {"BothLocked", CKF_USER_PIN_LOCKED | CKF_SO_PIN_LOCKED, "PIN1 is blocked; PUK is blocked",
     true},
    {"LockedWithPukFinalTry", CKF_USER_PIN_LOCKED | CKF_SO_PIN_FINAL_TRY,
     "PIN1 is blocked: unblock it with the PUK; PUK: last try", true},
};

class TriesLineFlagsTest : public PinFlowTest, public ::testing::WithParamInterface<FlagCase>
{
};

// The PIN1 application's token reports the case's flags from the connect on.
TEST_P(TriesLineFlagsTest, ThePinOneLineTellsWhatTheFlagsSay)
{
    // The order counts: the flags are forced on the loaded card before the connect, because the
    // line is made from what card reading finds.
    LoadSimState(ReaderStateText(kReaderName, HolderCardText()));
    ASSERT_EQ(sim_force_token_flags(Pin1Slot(), GetParam().flags), 0) << sim_last_error();
    ASSERT_TRUE(StartKelvane());
    MainWindowTestAccess().ClickConnect();
    ASSERT_NE(MainWindowTestAccess().ConnectedSlot(), std::nullopt);

    // Authentication and ciphering both depend on PIN1 and must say the same. The signature page
    // asks another slot, whose flags were not forced, so it stays as it was.
    EXPECT_EQ(TriesLine(CertificatePage::Authentication), GetParam().line);
    EXPECT_EQ(TriesLine(CertificatePage::Ciphering), GetParam().line);
    EXPECT_EQ(TriesLine(CertificatePage::Signature), "PIN2 is not blocked");

    wxStaticText* line = MainWindowTestAccess().PinStateLine(CertificatePage::Authentication);
    // The signature page's line has nothing to warn of in any case, so it serves as the measure
    // for the normal colour.
    wxStaticText* calm = MainWindowTestAccess().PinStateLine(CertificatePage::Signature);
    EXPECT_EQ(line->GetFont().GetWeight() == wxFONTWEIGHT_BOLD, GetParam().warns);
    // Equality with the flag checks both directions: a warning must differ from the calm line, and
    // a line without one must not.
    EXPECT_EQ(line->GetForegroundColour() != calm->GetForegroundColour(), GetParam().warns);
    // Measured against the parent's background, on which the label stands, and required of the
    // calm and the warning colour alike.
    EXPECT_GE(ContrastRatio(line->GetForegroundColour(), line->GetParent()->GetBackgroundColour()),
              kReadableContrast);
}

INSTANTIATE_TEST_SUITE_P(Flags, TriesLineFlagsTest, ::testing::ValuesIn(kFlagCases), NameOfCase());

class TriesLineTest : public PinFlowTest
{
protected:
    // A change of PIN1 or PIN2 with a wrong current PIN, and No to trying again: the card
    // counts one try less.
    void ChangeWithAWrongPinAndGiveUp(bool pin2)
    {
        const std::string number = pin2 ? "2" : "1";
        WithDialogs(
            [&] { Start(Operation::Change, pin2); },
            {TypeAndConfirm(Operation::Change, pin2 ? "999999" : "9999", pin2 ? "654321" : "4321"),
             ExpectRetryQuestion("The current PIN" + number +
                                     " your entered is incorrect.\nDo you want to retry?",
                                 wxID_NO)});
    }
};

TEST_F(TriesLineTest, LatvianWordsForTheTries)
{
    // Must be written before the start, when the language is chosen.
    WriteSettingsFile("[Languages]\nSelected=127\n");
    LoadSimState(ReaderStateText(kReaderName, HolderCardText()));
    // A blocked PIN with a low PUK count fills both halves of the PIN1 line; the low PIN2 count on
    // the other slot gives the simple form.
    ASSERT_EQ(sim_force_token_flags(Pin1Slot(), CKF_USER_PIN_LOCKED | CKF_SO_PIN_COUNT_LOW), 0);
    ASSERT_EQ(sim_force_token_flags(Pin2Slot(), CKF_USER_PIN_COUNT_LOW), 0);
    ASSERT_TRUE(StartKelvane());
    MainWindowTestAccess().ClickConnect();
    ASSERT_NE(MainWindowTestAccess().ConnectedSlot(), std::nullopt);

    EXPECT_EQ(TriesLine(CertificatePage::Authentication),
              "PIN1 ir bloķēts: atbloķējiet to ar PUK kodu; PUK: atlikuši 2 mēģinājumi");
    EXPECT_EQ(TriesLine(CertificatePage::Signature), "PIN2: atlikuši 2 mēģinājumi");
}

// ---- Read again after each operation ----------------------------------------------------

TEST_F(TriesLineTest, AWrongPinLowersTheCountOnBothPagesOfPinOne)
{
    Connect();
    ASSERT_EQ(TriesLine(CertificatePage::Authentication), "PIN1 is not blocked");

    ChangeWithAWrongPinAndGiveUp(false);

    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "PIN1: 2 tries left");
    EXPECT_EQ(TriesLine(CertificatePage::Ciphering), "PIN1: 2 tries left");
    EXPECT_EQ(TriesLine(CertificatePage::Signature), "PIN2 is not blocked");
    // One more question to the PIN's token, after everything else, and nothing more logged.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession",
                              "C_GetTokenInfo"}));
    EXPECT_EQ(Journal().back().slot, Pin1Slot());
    EXPECT_EQ(NewLogMessages(),
              (Lines{"Change of PIN1 requested", "The current PIN1 entered is incorrect.",
                     "Change PIN stopped"}));
}

TEST_F(TriesLineTest, AChangeWithTheRightPinBringsTheCountBack)
{
    Connect();
    ASSERT_EQ(sim_set_pin(Pin2Slot(), SIM_USER_PIN, nullptr, 2), 0);
    ChangeWithAWrongPinAndGiveUp(true);
    ASSERT_EQ(sim_pin_tries_left(Pin2Slot(), SIM_USER_PIN), 1);
    EXPECT_EQ(TriesLine(CertificatePage::Signature), "PIN2: last try");
    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "PIN1 is not blocked");

    sim_journal_clear();
    WithDialogs([&] { Start(Operation::Change, true); },
                {TypeAndConfirm(Operation::Change, kPin2, "654321"),
                 Expect(ExpectInformation("PIN2 has been changed successfully"))});

    EXPECT_EQ(TriesLine(CertificatePage::Signature), "PIN2 is not blocked");
    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "PIN1 is not blocked");
    EXPECT_EQ(Calls(), AfterReaderCheck({"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_SetPIN",
                                         "C_Logout", "C_CloseSession", "C_GetTokenInfo"}));
    EXPECT_EQ(Journal().back().slot, Pin2Slot());
}

TEST_F(TriesLineTest, AnUnblockClearsTheBlockedLine)
{
    LoadSimState(ReaderStateText(kReaderName, HolderCardText()));
    // No tries are left before the program starts, so the connect itself already finds PIN1
    // blocked.
    ASSERT_EQ(sim_set_pin(Pin1Slot(), SIM_USER_PIN, nullptr, 0), 0);
    ASSERT_TRUE(StartKelvane());
    MainWindowTestAccess().ClickConnect();
    ASSERT_EQ(TriesLine(CertificatePage::Ciphering), "PIN1 is blocked: unblock it with the PUK");
    // The connect asked the token too; without this its calls would stand in front of the
    // unblock's.
    sim_journal_clear();

    WithDialogs([&] { Start(Operation::Unblock, false); },
                {TypeAndConfirm(Operation::Unblock, kPuk, "4321"),
                 Expect(ExpectInformation("PIN1 has been unblocked successfully"))});

    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "PIN1 is not blocked");
    EXPECT_EQ(TriesLine(CertificatePage::Ciphering), "PIN1 is not blocked");
    // In PKCS#11 C_InitPIN needs the security officer's login, so the C_Login here is made with
    // the PUK and the user's PIN is set without knowing the old one.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_InitPIN", "C_Logout",
                              "C_CloseSession", "C_GetTokenInfo"}));
}

TEST_F(TriesLineTest, AWrongPukShowsThePuksCount)
{
    Connect();
    WithDialogs([&] { Start(Operation::Unblock, false); },
                {TypeAndConfirm(Operation::Unblock, "87654321", "4321"),
                 ExpectRetryQuestion("The PUK your entered is incorrect.\nDo you want to retry?",
                                     wxID_NO)});

    // The wrong try counts against the PUK only; PIN1's own part of the line stays unchanged.
    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "PIN1 is not blocked; PUK: 2 tries left");
    EXPECT_EQ(Calls().back(), "C_GetTokenInfo");
}

// Even an operation the holder cancels asks once more: the card may have been used elsewhere.
TEST_F(TriesLineTest, ACancelledOperationStillReadsTheTokenOnce)
{
    Connect();
    // Done behind the program's back after the connect, so "2 tries left" can appear only if the
    // token is asked again.
    ASSERT_EQ(sim_set_pin(Pin1Slot(), SIM_USER_PIN, nullptr, 2), 0);

    WithDialogs([&] { Start(Operation::Change, false); },
                {CancelKeyboardDialog(Operation::Change)});

    // One question before the keyboard dialog and one after it was cancelled; no session is opened
    // in between.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_GetTokenInfo"}));
    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "PIN1: 2 tries left");
}

// A token alone on a reader of one slot is the card's one application: its one PIN is behind
// both PIN buttons, so an operation from either page tells every page the new count.
TEST_F(TriesLineTest, OnATokenAloneOnItsReaderEveryPageFollowsItsOnePin)
{
    const HolderCertificates& holder = LatvianHolder();
    ConnectTo("[reader]\nname = " + std::string(kReaderName) + "\nslots = 1\n" +
              CardStateText({"Smilškalne (Authentication PIN)",
                             {holder.authentication, holder.ciphering, holder.signature}}));
    ASSERT_EQ(TriesLine(CertificatePage::Signature), "PIN2 is not blocked");

    ChangeWithAWrongPinAndGiveUp(false);
    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "PIN1: 2 tries left");
    EXPECT_EQ(TriesLine(CertificatePage::Ciphering), "PIN1: 2 tries left");
    EXPECT_EQ(TriesLine(CertificatePage::Signature), "PIN2: 2 tries left");

    ChangeWithAWrongPinAndGiveUp(true);
    ASSERT_EQ(sim_pin_tries_left(Pin1Slot(), SIM_USER_PIN), 1);
    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "PIN1: last try");
    EXPECT_EQ(TriesLine(CertificatePage::Ciphering), "PIN1: last try");
    EXPECT_EQ(TriesLine(CertificatePage::Signature), "PIN2: last try");
}

// A card without a ciphering certificate leaves that page empty, with no PIN line, at the
// connect and after a PIN1 operation that tells the other PIN1 page a new count.
TEST_F(TriesLineTest, APageWithoutACertificateHasNoLine)
{
    const HolderCertificates& holder = LatvianHolder();
    ConnectTo(ReaderStateText(
        kReaderName, CardStateText({"Smilškalne (Authentication PIN)", {holder.authentication}},
                                   {"Smilškalne (Signature PIN)", {holder.signature}})));
    ASSERT_EQ(TriesLine(CertificatePage::Authentication), "PIN1 is not blocked");
    EXPECT_EQ(TriesLine(CertificatePage::Ciphering), "");

    ChangeWithAWrongPinAndGiveUp(false);
    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "PIN1: 2 tries left");
    EXPECT_EQ(TriesLine(CertificatePage::Ciphering), "");
    EXPECT_EQ(TriesLine(CertificatePage::Signature), "PIN2 is not blocked");
}

// A token that cannot tell its state any more leaves the line empty rather than stale.
TEST_F(TriesLineTest, AnUnreadableTokenEmptiesTheLine)
{
    Connect();
    // A cancelled operation asks twice, as the test above shows. The error is meant for the second
    // question, so the dialog still opens and only the closing read fails.
    ASSERT_EQ(sim_force_result("C_GetTokenInfo", 2, CKR_DEVICE_ERROR), 0) << sim_last_error();

    WithDialogs([&] { Start(Operation::Change, false); },
                {CancelKeyboardDialog(Operation::Change)});

    // Both pages of PIN1 lose their text. PIN2's token was not asked, so its line stands.
    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "");
    EXPECT_EQ(TriesLine(CertificatePage::Ciphering), "");
    EXPECT_EQ(TriesLine(CertificatePage::Signature), "PIN2 is not blocked");
}

} // namespace
} // namespace pin_flow
