// The card pulled out of the reader in the middle of a flow: what the module then answers
// reaches the holder as the flow's own failure, every session is given back, and the next
// connect notices that the card has gone.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "HolderCertificates.h"
#include "MainWindowAccess.h"
#include "PinFlowFixture.h"
#include "gui/MyChangePinPadDlg.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

// The module's way with the sessions of a card that left.
const char kSessionsClosed[] = "";
// A state text section placed ahead of the reader's. With it the sessions of a removed card stay
// known but answer CKR_DEVICE_REMOVED, where the other setting gives CKR_SESSION_HANDLE_INVALID.
const char kSessionsDead[] = "[module]\nremoved_sessions = device_removed\n";

// Adds to the PIN flow fixture a connect with a chosen module behaviour and the closing check that
// the program finds out about the missing card.
class CardPulledOutTest : public PinFlowTest
{
protected:
    void ConnectWithModule(const std::string& moduleSection, bool pinpad = false)
    {
        // The module's section comes first, then a single reader with the holder's card in it. The
        // reader has a PIN pad only when the test asks for one.
        ConnectTo(moduleSection + ReaderStateText(kReaderName, HolderCardText(), pinpad));
    }

    // The next connect finds no card and leaves the window not connected.
    void ExpectTheNextConnectToNoticeTheCardGone()
    {
        // The box must be the one for a missing card: the connect has to look at the reader again
        // and may not rely on the connection made before the card left.
        WithDialogs([] { MainWindowTestAccess().ClickConnect(); },
                    {Expect(ExpectWarning("No smart card detected on your machine"))});
        EXPECT_EQ(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
    }
};

struct KeyboardCase
{
    const char* name;
    const char* module;
    const char* answer; // what C_SetPIN answers on the session of the card that left
};

// Lets GoogleTest print a failing case by its name.
void PrintTo(const KeyboardCase& c, std::ostream* out)
{
    *out << c.name;
}

class CardPulledOutBeforeTheChangeTest : public CardPulledOutTest,
                                         public ::testing::WithParamInterface<KeyboardCase>
{
};

TEST_P(CardPulledOutBeforeTheChangeTest, TheChangeFailsWithTheModulesAnswerAndIsCleanedUp)
{
    const KeyboardCase& c = GetParam();
    ConnectWithModule(c.module);
    // The last argument tells the moment: 0 takes the card out before the call is carried out, 1
    // after it. So login still succeeds and the first C_SetPIN meets a card that has gone.
    ASSERT_EQ(sim_remove_card_at_call(kReader, "C_SetPIN", 1, 0), 0) << sim_last_error();
    const std::string message =
        std::string("Error \"") + c.answer + "\" while changing PIN1 of the card";
    // The module cannot tell whether the card carried the change out before it went.
    const std::string lost =
        "The card's answer never arrived, so PIN1 may or may not have been changed. Next time, try "
        "the new PIN1 first, and the old one only if the card refuses it: the card counts every "
        "wrong try and blocks PIN1 when none are left.";

    // The dialogs are expected in this order: the PIN entry, confirmed with the new PIN, then one
    // error box that holds both the failure and the advice.
    WithDialogs([&] { Start(Operation::Change, false); },
                {TypeAndConfirm(Operation::Change, kPin1, "4321"),
                 Expect(ExpectError(message + "\n" + lost))});

    // What the box shows as one text is logged as two separate lines.
    EXPECT_EQ(NewLogMessages(), (Lines{"Change of PIN1 requested", message, lost}));
    // Logout and close are still called after the failed change, although the session is already
    // dead or gone. Leaving them out on failure would leak the session with a module that keeps
    // it.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_SetPIN", "C_Logout",
                              "C_CloseSession", "C_GetTokenInfo"}));
    ExpectTheNextConnectToNoticeTheCardGone();
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, CardPulledOutBeforeTheChangeTest,
    ::testing::Values(KeyboardCase{"SessionsClosed", kSessionsClosed, "CKR_SESSION_HANDLE_INVALID"},
                      KeyboardCase{"SessionsKeptDead", kSessionsDead, "CKR_DEVICE_REMOVED"}),
    NameOfCase());

TEST_F(CardPulledOutTest, PulledWhileTheReaderPromptsEndsThePinPadChange)
{
    // The flag gives the reader a PIN pad, so the PINs are typed on the reader and not in a dialog
    // of the program.
    ConnectWithModule(kSessionsClosed, true);
    // Holding the keypad keeps the queued entry from finishing the change before the card is
    // pulled. If the awaited prompt never comes, the watchdog lets the keypad go so that the test
    // cannot hang on it.
    HoldKeypad();
    QueueKeypad(Operation::Change, kPin1, "4321");
    // The card leaves during C_SetPIN, so the call itself answers CKR_DEVICE_REMOVED, even with
    // the module setting that gives the keyboard flow CKR_SESSION_HANDLE_INVALID.
    const std::string message = "Error \"CKR_DEVICE_REMOVED\" while changing PIN1 of the card";
    const std::string lost =
        "The card's answer never arrived, so PIN1 may or may not have been changed. Next time, try "
        "the new PIN1 first, and the old one only if the card refuses it: the card counts every "
        "wrong try and blocks PIN1 when none are left.";

    WithDialogs([&] { Start(Operation::Change, false); },
                {Expect(RunModal<MyChangePinPadDlg>()
                            .WaitUntil("the reader prompts", [] { return ReaderPrompts(kReader); })
                            .Then([](MyChangePinPadDlg&) { sim_remove_card(kReader); })
                            .OnWatchdog([] { sim_release_keypad(kReader); })),
                 Expect(ExpectError(message + "\n" + lost))});

    EXPECT_EQ(NewLogMessages(), (Lines{"Change of PIN1 requested", message, lost}));
    // Unlike the keyboard flow there is no C_Login, and so no C_Logout to undo it: both PINs are
    // entered on the reader during C_SetPIN. The session is still closed.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_SetPIN", "C_CloseSession",
                              "C_GetTokenInfo"}));
    ExpectTheNextConnectToNoticeTheCardGone();
}

TEST_F(CardPulledOutTest, PulledDuringTheCertificateSearchLeavesTheWindowNotConnected)
{
    // Loads and starts step by step instead of using ConnectWithModule, because here the connect
    // itself is what gets interrupted.
    LoadSimState(ReaderStateText(kReaderName, HolderCardText()));
    ASSERT_TRUE(StartKelvane());
    // Gone right after the first certificate of the first application was found.
    ASSERT_EQ(sim_remove_card_at_call(kReader, "C_FindObjects", 1, 1), 0) << sim_last_error();
    MarkLog();
    const std::string openFailure =
        "Error \"CKR_TOKEN_NOT_PRESENT\" occured while opening a session on the smart card\nThe "
        "card could not be read; it may have been taken out. Put the card in the reader and "
        "press \"Connect to a card reader\" again.";

    // Two boxes, one for each application: the first was read only in part and yields no usable
    // certificate, the second cannot be opened at all.
    WithDialogs([] { MainWindowTestAccess().ClickConnect(); },
                {Expect(ExpectError("Failed to read certificate from the card")),
                 Expect(ExpectError(openFailure))});

    const Lines log = NewLogMessages();
    // Keeps the log from the start of the certificate search. If that line is missing, the range
    // is empty and the comparison below fails.
    const Lines reading(std::find(log.begin(), log.end(),
                                  "Looking for Authentication/Ciphering "
                                  "certificate(s)"),
                        log.end());
    // Only 1 certificate is parsed, the one found before the card left. It is not enough for the
    // parser, which reports its own error, and the reading then still tries the signature slot.
    EXPECT_EQ(reading, (Lines{"Looking for Authentication/Ciphering certificate(s)",
                              "Parsing 1 certificates found on authentication/ciphering slot.",
                              "Parsing Error : No user certificate found on this token",
                              "Looking for Signature certificate",
                              "Error \"CKR_TOKEN_NOT_PRESENT\" occured while opening a session on "
                              "signature slot"}));
    EXPECT_EQ(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
    EXPECT_EQ(MainWindowTestAccess().MainNotebook()->GetSelection(), 0);
}

} // namespace
} // namespace pin_flow
