// Where the holder's PINs and PUK go: to the card's module and nowhere else. The bytes handed
// to the module are wiped as soon as the last call that needs them returns, and no typed
// secret reaches the log or the settings, whatever the flow's outcome.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PinFlowFixture.h"
#include "pin/PinBytes.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

// Secrets that cannot turn up in a log line by chance: no timestamp field starts with 8 or 9.
const char kSecretPin1[] = "8619";
const char kSecretNewPin1[] = "9572";
const char kSecretWrongPin1[] = "9683";
const char kSecretPuk[] = "86197350";

// One wipe as the program made it: where the bytes were, whether all were zero right after,
// and how many module calls had returned by then.
struct Wipe
{
    const void* address;
    std::size_t length;
    bool allZero;
    std::size_t callsBefore;
};

std::vector<Wipe>& Wipes()
{
    static std::vector<Wipe> wipes;
    return wipes;
}

void RecordWipe(const CK_UTF8CHAR* bytes, std::size_t length)
{
    Wipes().push_back({bytes, length,
                       std::all_of(bytes, bytes + length, [](CK_UTF8CHAR b) { return b == 0; }),
                       sim_journal_size()});
}

class PinSecretsTest : public PinFlowTest
{
protected:
    void SetUp() override
    {
        PinFlowTest::SetUp();
        Wipes().clear();
        PinBytes::ObserveWipesForTesting(RecordWipe);
    }
    void TearDown() override
    {
        PinBytes::ObserveWipesForTesting(nullptr);
        PinFlowTest::TearDown();
    }

    void ConnectWithSecrets()
    {
        Connect(false, "puk = " + std::string(kSecretPuk) + "\n");
        ASSERT_EQ(sim_set_pin(Pin1Slot(), SIM_USER_PIN, kSecretPin1, -1), 0);
    }

    // The wipe of the bytes at this address, which must have happened exactly once.
    static Wipe WipeOf(const void* address)
    {
        std::vector<Wipe> found;
        std::copy_if(Wipes().begin(), Wipes().end(), std::back_inserter(found),
                     [&](const Wipe& wipe) { return wipe.address == address; });
        EXPECT_EQ(found.size(), 1u) << "wipes of the bytes given to the module";
        return found.empty() ? Wipe{} : found.front();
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
        const Wipe wipe = WipeOf(address);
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
    const Wipe puk = WipeOf(calls[2].pin_addresses[0]);
    EXPECT_EQ(puk.length, 8u);
    EXPECT_TRUE(puk.allZero);
    EXPECT_EQ(puk.callsBefore, 3u) << "the PUK outlived its login";
    const Wipe newPin = WipeOf(calls[3].pin_addresses[0]);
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
                             wxID_YES, [&] { wipesWhileAsked = Wipes().size(); }),
         TypeAndConfirm(Operation::Change, kSecretPin1, kSecretNewPin1),
         Expect(ExpectInformation("PIN1 has been changed successfully"))});

    EXPECT_EQ(wipesWhileAsked, 2u) << "the refused PIN and the new one";
    EXPECT_TRUE(
        std::all_of(Wipes().begin(), Wipes().end(), [](const Wipe& w) { return w.allZero; }));
    ExpectNoSecretKept();
}

} // namespace
} // namespace pin_flow
