#pragma once

// Rules that every use of the PKCS#11 module keeps, read from the simulated middleware's
// journal of the calls it received. Each check returns one description per breach, empty
// when the rule holds, so that a failing test shows which calls broke it:
//     EXPECT_EQ(SessionsLeftOpen(Journal()), std::vector<std::string>{});

#include <string>
#include <vector>

#include "SimControl.h"

// Sessions opened with success and not closed by the end of the journal: neither by a
// C_CloseSession of their handle, nor a C_CloseAllSessions of their slot, nor C_Finalize.
std::vector<std::string> SessionsLeftOpen(const std::vector<SimCallRecord>& journal);

// Logins with success that no C_Logout on a session of their slot followed before their
// session was closed (or the module finalised, or the journal ended). A login on the
// reader's keypad is exempt: the pinpad operation that makes it ends by closing the session
// right after, without a logout of its own.
std::vector<std::string> LoginsNotLoggedOut(const std::vector<SimCallRecord>& journal);

// Calls from any thread but the main one, apart from the keypad calls (C_Login, C_SetPIN or
// C_InitPIN with null PINs) that a pinpad dialog's worker makes.
std::vector<std::string> CallsOffTheMainThread(const std::vector<SimCallRecord>& journal,
                                               unsigned long mainThread);

// The calls a third-party module received through the recording module
// (fixtures/RecordingModule.cpp), read from its journal file in the simulated middleware's
// terms, so that the rules above hold on any module: the function, the calling thread, the
// result, the slot and session named, the user and whether the PINs were null. Calls are
// numbered in the order they entered, and only those that returned are listed.
struct RecordedModuleJournal
{
    std::vector<SimCallRecord> calls;
    // One description for each call that entered while another had not returned yet.
    std::vector<std::string> callsAtOnce;
};
RecordedModuleJournal ReadRecordedModuleJournal(const std::string& path);
