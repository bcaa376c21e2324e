#pragma once

// The PC/SC bench of tests/pcsc/ as the benchmark on OpenSC's module drives it: the card moved
// by the bench's own command line, its commands read from the card's journal. The bench is up
// and its client environment set before this process starts (bench/run.sh does both).

#include <cstddef>
#include <string>
#include <vector>

#include <p11-kit/pkcs11.h>

// The bench's first reader, as OpenSC names it and Kelvane's status bar shows it.
inline constexpr char kBenchReader[] = "Kelvane Bench Reader 00 00";

// Takes the card out of the bench's first reader and puts it back, waiting until PC/SC sees
// each: the next connect finds a card it has not read. False when the bench refused.
bool PutBenchCardBack();

// The commands the card has answered so far, one line each (`COMMAND -> SW`), in order.
std::vector<std::string> CardCommands();

// The function list of the module Kelvane opens (OpenSC's), from the same loaded library.
CK_FUNCTION_LIST_PTR OpenedModule();

// The commands of `made` that `allowed` does not have, each counted as often as it is in
// excess (the order aside): what a connect asked of the card beyond the floor's sequence.
std::vector<std::string> CommandsBeyond(const std::vector<std::string>& made,
                                        const std::vector<std::string>& allowed);
