// Where the holder's PINs and PUK go: to the card's module and nowhere else. The bytes handed
// to the module are wiped as soon as the last call that needs them returns, and no typed
// secret reaches the log or the settings, whatever the flow's outcome.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PinFlowFixture.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

// Secrets that cannot turn up in a log line by chance: no timestamp field starts with 8 or 9.
const char kSecretPin1[] = "8619";
const char kSecretNewPin1[] = "9572";
const char kSecretWrongPin1[] = "9683";
const char kSecretPuk[] = "86197350";

class PinSecretsTest : public PinFlowTest
{
protected:
    void ConnectWithSecrets()
    {
        Connect(false, "puk = " + std::string(kSecretPuk) + "\n");
        ASSERT_EQ(sim_set_pin(Pin1Slot(), SIM_USER_PIN, kSecretPin1, -1), 0);
    }

    void ExpectNoSecretKept()
    {
        const std::string log = ReadLogFile();
        const std::string settings = ReadSettingsFile();
        for (const char* secret : {kSecretPin1, kSecretNewPin1, kSecretWrongPin1, kSecretPuk}) {
            EXPECT_EQ(log.find(secret), std::string::npos) << secret << " is in the log";
            EXPECT_EQ(settings.find(secret), std::string::npos) << secret << " is in the settings";
        }
    }

    SecretWipes m_wipes;
};

TEST_F(PinSecretsTest, AChangeWipesBothPinsRightAfterTheCardHasTakenThem)
{
    ConnectWithSecrets();

    WithDialogs([&] { Start(Operation::Change, false); },
                {TypeAndConfirm(Operation::Change, kSecretPin1, kSecretNewPin1),
                 Expect(ExpectInformation("PIN1 has been changed successfully"))});

    const std::vector<SimCallRecord> calls = Journal();
    ASSERT_EQ(JournalFunctions(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_SetPIN",
                                         "C_Logout", "C_CloseSession", "C_GetTokenInfo"}));
    const SimCallRecord& login = calls[2];
    const SimCallRecord& setPin = calls[3];
    // The current PIN logs in, then goes again as the old PIN: the same bytes both times.
    EXPECT_EQ(login.pin_addresses[0], setPin.pin_addresses[0]);
    for (const void* address : {setPin.pin_addresses[0], setPin.pin_addresses[1]}) {
        const SecretWipes::Wipe wipe = m_wipes.Of(address);
        EXPECT_EQ(wipe.length, 4u);
        EXPECT_TRUE(wipe.allZero);
        EXPECT_EQ(wipe.callsBefore, 4u) << "wiped before C_SetPIN returned, or after C_Logout";
    }
    ExpectNoSecretKept();
}

TEST_F(PinSecretsTest, AnUnblockWipesThePukOnceItHasLoggedInAndTheNewPinOnceItIsSet)
{
    ConnectWithSecrets();

    WithDialogs([&] { Start(Operation::Unblock, false); },
                {TypeAndConfirm(Operation::Unblock, kSecretPuk, kSecretNewPin1),
                 Expect(ExpectInformation("PIN1 has been unblocked successfully"))});

    const std::vector<SimCallRecord> calls = Journal();
    ASSERT_EQ(JournalFunctions(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_InitPIN",
                                         "C_Logout", "C_CloseSession", "C_GetTokenInfo"}));
    const SecretWipes::Wipe puk = m_wipes.Of(calls[2].pin_addresses[0]);
    EXPECT_EQ(puk.length, 8u);
    EXPECT_TRUE(puk.allZero);
    EXPECT_EQ(puk.callsBefore, 3u) << "the PUK outlived its login";
    const SecretWipes::Wipe newPin = m_wipes.Of(calls[3].pin_addresses[0]);
    EXPECT_TRUE(newPin.allZero);
    EXPECT_EQ(newPin.callsBefore, 4u);
    ExpectNoSecretKept();
}

TEST_F(PinSecretsTest, ARefusedPinIsWipedBeforeTheHolderIsAskedAgain)
{
    ConnectWithSecrets();
    std::size_t wipesWhileAsked = 0;

    WithDialogs(
        [&] { Start(Operation::Change, false); },
        {TypeAndConfirm(Operation::Change, kSecretWrongPin1, kSecretNewPin1),
         ExpectRetryQuestion("The current PIN1 your entered is incorrect.\nDo you want to retry?",
                             wxID_YES, [&] { wipesWhileAsked = m_wipes.All().size(); }),
         TypeAndConfirm(Operation::Change, kSecretPin1, kSecretNewPin1),
         Expect(ExpectInformation("PIN1 has been changed successfully"))});

    EXPECT_EQ(wipesWhileAsked, 2u) << "the refused PIN and the new one";
    EXPECT_TRUE(std::all_of(m_wipes.All().begin(), m_wipes.All().end(),
                            [](const SecretWipes::Wipe& w) { return w.allZero; }));
    ExpectNoSecretKept();
}

} // namespace
} // namespace pin_flow
