#pragma once

// Helpers around the simulated middleware's control functions: card states written from
// certificates, and the journal of the calls the module received.

#include <string>
#include <vector>

#include "SimControl.h"

using Der = std::vector<unsigned char>;

struct SimToken
{
    std::string label;
    std::vector<Der> certificates;
};

// A [card] section with its two tokens and their certificate objects; cardOptions are lines of
// the [card] section itself ("serial = 5A0C7E3B\n").
std::string CardStateText(const SimToken& pin1Token, const SimToken& pin2Token,
                          const std::string& cardOptions = "");
// A [card] section with one token, for a reader of one slot.
std::string CardStateText(const SimToken& onlyToken);

// A whole state: one reader with the given name holding the card (empty card text: no card).
std::string ReaderStateText(const std::string& readerName, const std::string& cardText,
                            bool pinpad = false);

// Bytes as a state text value ("hex:..."), for names that are no valid UTF-8.
std::string HexValue(const std::string& bytes);

// Loads a state and fails the test when the module refuses it.
void LoadSimState(const std::string& stateText);

// True while a module call waits for the holder on the reader's keypad: the moment a pinpad
// test looks at its dialog (with RunModal's WaitUntil).
bool ReaderPrompts(int reader);

std::vector<SimCallRecord> Journal();
// The functions the module received, in order.
std::vector<std::string> JournalFunctions();
// How many times the module received the function.
int CallCount(const std::string& function);
