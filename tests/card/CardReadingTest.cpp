// Reading the chosen card without a window: what it reports, in order, and the connection
// it makes, for a whole card, a card without certificates, a card whose applications cannot
// be opened, and a token alone on its reader.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CardLayerFixture.h"
#include "HolderCertificates.h"
#include "card/CardReading.h"
#include "sim-middleware/personalisation/DemoHolder.h"

namespace {

using Lines = std::vector<std::string>;

const char kReader[] = "Kestrava Duo Reader 00 00";

class CardReadingLayerTest : public CardLayerTest
{
protected:
    CK_SLOT_ID FirstSlot() const { return sim_reader_first_slot(0); }

    // gtest builds a new fixture for each test, so the record starts empty and holds what that one
    // reading reported.
    RecordedReport m_report;
};

TEST_F(CardReadingLayerTest, AWholeCardIsConnectedWithItsTwoApplications)
{
    LoadState("[reader]\nname = " + std::string(kReader) + "\n" + HolderCardText());

    const std::optional<CardConnection> card = ReadCard(m_module, FirstSlot(), m_report);

    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->cardSlot, FirstSlot());
    EXPECT_EQ(card->applications.pin1Slot, FirstSlot());
    // The second application sits in the slot after the first; the reading is given only the
    // first.
    EXPECT_EQ(card->applications.pin2Slot, FirstSlot() + 1);
    // The parentheses around the braced list keep the macro from splitting it into arguments at
    // its commas. The first token yields the first two certificates and the second token the last.
    EXPECT_EQ(m_report.told, (Lines{"certificate: authentication of Smilškalne",
                                    "certificate: ciphering of Smilškalne",
                                    "certificate: signature of Smilškalne"}));
}

TEST_F(CardReadingLayerTest, ACardWithoutCertificatesWarnsForEachApplicationAndDoesNotConnect)
{
    // Both tokens can be opened but hold no objects, so the reading succeeds call by call and
    // simply finds nothing. That gives warnings and not errors, with one warning covering both
    // kinds of the first application.
    LoadState("[reader]\nname = " + std::string(kReader) +
              "\n[card]\n[token]\nlabel = Empty (Authentication PIN)\n"
              "[token]\nlabel = Empty (Signature PIN)\n");

    EXPECT_EQ(ReadCard(m_module, FirstSlot(), m_report), std::nullopt);
    EXPECT_EQ(m_report.told,
              (Lines{"warning: No Authentication or Ciphering certificate found on the card",
                     "warning: No Signature certificate found on the card"}));
}

TEST_F(CardReadingLayerTest, ASignatureApplicationThatCannotBeOpenedLeavesTheConnection)
{
    LoadState("[reader]\nname = " + std::string(kReader) + "\n" + HolderCardText());
    // The number picks the call that fails: the first C_OpenSession opens the authentication
    // application and works, the second is the signature application's. Two certificates are
    // therefore reported before the error, and the card stays connected with what was read.
    ASSERT_EQ(sim_force_result("C_OpenSession", 2, CKR_DEVICE_ERROR), 0) << sim_last_error();

    const std::optional<CardConnection> card = ReadCard(m_module, FirstSlot(), m_report);

    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->cardSlot, FirstSlot());
    EXPECT_EQ(
        m_report.told,
        (Lines{"certificate: authentication of Smilškalne", "certificate: ciphering of Smilškalne",
               "error: Error \"CKR_DEVICE_ERROR\" occured while opening a session on the "
               "smart card\nThe card could not be read; it may have been taken out. Put the card "
               "in the reader and press \"Connect to a card reader\" again."}));
}

TEST_F(CardReadingLayerTest, ATokenThatCannotTellItsInformationIsNotRead)
{
    LoadState("[reader]\nname = " + std::string(kReader) + "\n" + HolderCardText());
    // Fails the first token's information, which is read before any session is opened.
    ASSERT_EQ(sim_force_result("C_GetTokenInfo", 1, CKR_DEVICE_ERROR), 0) << sim_last_error();

    EXPECT_EQ(ReadCard(m_module, FirstSlot(), m_report), std::nullopt);
    EXPECT_EQ(m_report.told,
              (Lines{"error: Error CKR_DEVICE_ERROR occured while reading card information\nThe "
                     "card could not be read; it may have been taken out. Put the card in the "
                     "reader and press \"Connect to a card reader\" again."}));
    // The whole list is compared, so it also shows what did not happen: no session was opened and
    // the second slot was not tried after the first failed.
    EXPECT_EQ(Calls(), (Lines{"C_GetSlotInfo", "C_GetTokenInfo"}));
}

// A token alone on a reader of one slot holds every certificate under one PIN; no slot after
// it is read.
TEST_F(CardReadingLayerTest, ATokenAloneOnItsReaderIsOneApplication)
{
    const HolderCertificates& holder = LatvianHolder();
    // Written out here because HolderCardText gives a card of two applications, while this one
    // needs all three certificates under a single token.
    std::string cardText = "[card]\n[token]\nlabel = Alone (Authentication PIN)\n";
    for (const Der& certificate : {holder.authentication, holder.ciphering, holder.signature})
        cardText += "[object]\nclass = certificate\nvalue = base64:" +
                    personalisation::Base64Text(certificate) + "\n";
    // The slot count belongs to the reader's section, so it has to come before the card's text
    // begins.
    LoadState("[reader]\nname = " + std::string(kReader) + "\nslots = 1\n" + cardText);

    const std::optional<CardConnection> card = ReadCard(m_module, FirstSlot(), m_report);

    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->applications.pin1Slot, FirstSlot());
    // The same slot as PIN1's; with a single slot, the next number would name one this reader does
    // not have.
    EXPECT_EQ(card->applications.pin2Slot, FirstSlot());
    EXPECT_EQ(m_report.told, (Lines{"certificate: authentication of Smilškalne",
                                    "certificate: ciphering of Smilškalne",
                                    "certificate: signature of Smilškalne"}));
    // Kept in a variable because Calls returns a new vector each time, and begin and end must come
    // from the same one.
    const Lines calls = Calls();
    // A second session would mean the token was read once for each PIN, and its certificates could
    // be reported twice.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "C_OpenSession"), 1);
}

} // namespace
