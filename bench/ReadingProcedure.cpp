#include "ReadingProcedure.h"

namespace {

void Append(CallList& calls, const CallList& more)
{
    calls.insert(calls.end(), more.begin(), more.end());
}

void Repeat(CallList& calls, const std::string& function, int times)
{
    calls.insert(calls.end(), static_cast<std::size_t>(times), function);
}

} // namespace

CallList ModuleLoadingCalls()
{
    return {"C_GetFunctionList"};
}

CallList InitialisingCalls()
{
    return {"C_Initialize", "C_GetSlotList"};
}

CallList ConnectionCheckCalls(int pendingEvents, bool stillConnected)
{
    CallList calls{"C_GetSlotList"};
    Repeat(calls, "C_WaitForSlotEvent", pendingEvents + 1);
    if (stillConnected)
        calls.push_back("C_GetSlotInfo");
    return calls;
}

CallList SlotListingCalls()
{
    return {"C_GetSlotList", "C_GetSlotList"};
}

CallList ApplicationCalls(int objects)
{
    CallList calls{"C_OpenSession", "C_FindObjectsInit"};
    Repeat(calls, "C_FindObjects", objects + 1);
    calls.push_back("C_FindObjectsFinal");
    Repeat(calls, "C_GetAttributeValue", 2 * objects);
    calls.push_back("C_CloseSession");
    return calls;
}

CallList CardReadingCalls(const CardShape& card)
{
    // The next slot's reader tells whether the card's other application is there.
    CallList calls{"C_GetSlotInfo", "C_GetTokenInfo", "C_GetSlotInfo"};
    Append(calls, ApplicationCalls(card.pin1Objects));
    calls.push_back("C_GetTokenInfo");
    Append(calls, ApplicationCalls(card.pin2Objects));
    return calls;
}

CallList ConnectCalls(const CardShape& card, bool firstOfRun, bool alreadyConnected)
{
    CallList calls;
    if (firstOfRun)
        Append(calls, ModuleLoadingCalls());
    Append(calls, InitialisingCalls());
    // A pending event in the connected slot drops the connection before the check would
    // ask for its slot.
    const bool stands = alreadyConnected && card.pendingEvents == 0;
    Append(calls, ConnectionCheckCalls(card.pendingEvents, stands));
    if (!stands) {
        Append(calls, SlotListingCalls());
        Append(calls, CardReadingCalls(card));
        calls.push_back("C_GetSlotInfo"); // the reader's name for the status bar
    }
    // Leaving the Welcome page for the card's page: the connection made just now stands.
    Append(calls, InitialisingCalls());
    Append(calls, ConnectionCheckCalls(0, true));
    return calls;
}
