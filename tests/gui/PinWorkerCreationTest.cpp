// A pinpad operation whose worker thread cannot be created. The pinpad dialog has neither a
// button nor a close box, so only the worker's result could end it: without a worker it must
// end by itself, with an error that the flow tells the holder, instead of staying open for
// ever. The keypad is never asked for, and the session opened for it is closed.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "PinFlowFixture.h"
#include "pin/PinPadThread.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

wxThreadError NoThreadToBeHad(wxThread&, unsigned int)
{
    return wxTHREAD_NO_RESOURCE;
}

struct CreationCase
{
    const char* name;
    Operation operation;
    const char* box;
    Lines log;
};

void PrintTo(const CreationCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinWorkerCreationTest : public PinFlowTest, public ::testing::WithParamInterface<CreationCase>
{
protected:
    void TearDown() override
    {
        PinPadThread::ReplaceThreadCreationForTesting(nullptr);
        PinFlowTest::TearDown();
    }
};

TEST_P(PinWorkerCreationTest, ThePinPadDialogEndsWithAnErrorTheHolderIsTold)
{
    const CreationCase& c = GetParam();
    Connect(true);
    PinPadThread::ReplaceThreadCreationForTesting(NoThreadToBeHad);

    // The dialog must end without any step of the test; the harness's watchdog fails it
    // otherwise.
    WithDialogs([&] { Start(c.operation, false); },
                {PinPadEndingAtOnce(c.operation), Expect(ExpectError(c.box))});

    EXPECT_EQ(NewLogMessages(), c.log);
    // The last call is the window's look at the PIN's token for its tries line.
    EXPECT_EQ(Calls(),
              (Lines{"C_GetTokenInfo", "C_OpenSession", "C_CloseSession", "C_GetTokenInfo"}));
    EXPECT_EQ(sim_keypad_prompting(kReader), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PinWorkerCreationTest,
    ::testing::Values(
        CreationCase{"Change",
                     Operation::Change,
                     "Error \"CKR_GENERAL_ERROR\" while changing PIN1 of the card\nThe card's "
                     "answer never arrived, so PIN1 may or may not have been changed. Next time, "
                     "try the new PIN1 first, and the old one only if the card refuses it: the "
                     "card counts every wrong try and blocks PIN1 when none are left.",
                     {"Change of PIN1 requested",
                      "Error \"CKR_GENERAL_ERROR\" while changing PIN1 of the card",
                      "The card's answer never arrived, so PIN1 may or may not have been changed. "
                      "Next time, try the new PIN1 first, and the old one only if the card refuses "
                      "it: the card counts every wrong try and blocks PIN1 when none are left."}},
        CreationCase{
            "Unblock",
            Operation::Unblock,
            "Error \"CKR_GENERAL_ERROR\" while unblocking PIN1 of the card\nThe card's answer "
            "never arrived, so PIN1 may or may not have been unblocked. Next time, try the new "
            "PIN1 first; if the card says PIN1 is blocked, unblock it again with the PUK. The card "
            "counts every wrong try of the PIN and of the PUK.",
            {"The card's answer never arrived, so PIN1 may or may not have been unblocked. Next "
             "time, try the new PIN1 first; if the card says PIN1 is blocked, unblock it again "
             "with the PUK. The card counts every wrong try of the PIN and of the PUK."}}),
    NameOfCase());

} // namespace
} // namespace pin_flow
