#pragma once

// The module calls that connecting to a card takes, stage by stage, in the order the
// program's reading procedure lays them down. The benchmark holds the middleware's journal of
// a real connect against this list, and makes exactly these calls itself for the module's
// floor.

#include <string>
#include <vector>

using CallList = std::vector<std::string>;

// What a card holds and what happened since the last look, as far as it changes the calls.
struct CardShape
{
    int pin1Objects = 0;   // certificate objects of the PIN1 application, CA ones included
    int pin2Objects = 0;   // certificate objects of the PIN2 application
    int pendingEvents = 0; // slot events queued since the last connect
};

// The demonstration card of the simulated middleware: authentication, ciphering and CA
// certificates under PIN1, the signature certificate under PIN2.
inline constexpr CardShape kDemonstrationCard{3, 1, 0};

// Opening the module: only on the first card operation of a run.
CallList ModuleLoadingCalls();
// Initialising the library (answered "already initialised" after the first time) and the
// first slot query that some middleware needs to build its reader list.
CallList InitialisingCalls();
// Whether the connection still stands: the slot list, each pending slot event and the answer
// that there is no more, and, while still connected, the connected slot's information.
CallList ConnectionCheckCalls(int pendingEvents, bool stillConnected);
// The slots with a card: their number, then the list.
CallList SlotListingCalls();
// One application of the card: a session, the search (one call per object and the one that
// ends it), the length and then the value of each certificate, and the session closed.
CallList ApplicationCalls(int objects);
// Reading the card in the chosen slot: slot and token information, the PIN1 application,
// the PIN2 application's token information and the PIN2 application.
CallList CardReadingCalls(const CardShape& card);

// Pressing "Connect to a card reader": the card is read when no connection stands (after
// the module is opened on the first connect of a run), the status bar names the reader, and
// the change to the card's page looks once more whether the connection stands.
CallList ConnectCalls(const CardShape& card, bool firstOfRun, bool alreadyConnected);
