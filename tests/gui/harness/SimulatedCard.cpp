/*
 * Builds the simulated middleware's state as text and reads back what the module was asked to do.
 * The text grows from the inside out: tokens with their certificates, then the card around them,
 * then the reader, and LoadSimState hands the result to the middleware. The journal helpers
 * likewise build on each other, from whole records to names to a count.
 */
#include "SimulatedCard.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "sim-middleware/personalisation/DemoHolder.h"

namespace {

std::string TokenText(const SimToken& token)
{
    std::string text = "[token]\nlabel = " + token.label + "\n";
    for (const Der& certificate : token.certificates)
        text += "[object]\nclass = certificate\nvalue = base64:" +
                personalisation::Base64Text(certificate) + "\n";
    return text;
}

} // namespace

std::string CardStateText(const SimToken& pin1Token, const SimToken& pin2Token,
                          const std::string& cardOptions)
{
    // The options go in as they are, so they must end with a newline or the first "[token]" would
    // join their last line.
    return "[card]\n" + cardOptions + TokenText(pin1Token) + TokenText(pin2Token);
}

std::string CardStateText(const SimToken& onlyToken)
{
    return "[card]\n" + TokenText(onlyToken);
}

std::string ReaderStateText(const std::string& readerName, const std::string& cardText, bool pinpad)
{
    return "[reader]\nname = " + readerName + "\npinpad = " + (pinpad ? "yes" : "no") + "\n" +
           cardText;
}

std::string HexValue(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "hex:";
    // Unsigned, because a negative char would index outside the digits; the byte 0xC5 gives "c5".
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

void LoadSimState(const std::string& stateText)
{
    // A failed ASSERT leaves only this function, so the caller's test runs on unless it checks for
    // the failure.
    ASSERT_EQ(sim_load_state_text(stateText.c_str()), 0) << sim_last_error();
}

bool ReaderPrompts(int reader)
{
    return sim_keypad_prompting(reader) == 1;
}

std::vector<SimCallRecord> Journal()
{
    std::vector<SimCallRecord> records(sim_journal_size());
    for (std::size_t i = 0; i < records.size(); ++i)
        sim_journal_get(i, &records[i]);
    return records;
}

std::vector<std::string> JournalFunctions()
{
    std::vector<std::string> names;
    for (const SimCallRecord& record : Journal())
        names.emplace_back(record.function);
    return names;
}

int CallCount(const std::string& function)
{
    const std::vector<std::string> names = JournalFunctions();
    return static_cast<int>(std::count(names.begin(), names.end(), function));
}
