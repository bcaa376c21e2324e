// Readers and cards that real modules present in their own way: one or three slots per
// reader, names that are no clean UTF-8 or are padded with NULs, cards the middleware does
// not know, and write-protected tokens.
#include "SimModuleFixture.h"

namespace simtest {
namespace {

using ReaderVariantsTest = SimModuleTest;

// Returns the whole 64-byte field with its padding, since PKCS#11 text has no terminator. Taking
// the length from the array keeps NULs and broken UTF-8 in the result, which the tests compare
// byte by byte.
std::string SlotDescription(CK_FUNCTION_LIST_PTR p11, CK_SLOT_ID slot)
{
    CK_SLOT_INFO info{};
    EXPECT_EQ(p11->C_GetSlotInfo(slot, &info), CKR_OK);
    return std::string(reinterpret_cast<const char*>(info.slotDescription),
                       sizeof info.slotDescription);
}

// Takes queued slot events, oldest first, until the module answers anything but CKR_OK. It polls
// with CKF_DONT_BLOCK, so an empty queue gives an empty list at once. Slots repeat in the list if
// they had several events.
std::vector<CK_SLOT_ID> DrainEvents(CK_FUNCTION_LIST_PTR p11)
{
    std::vector<CK_SLOT_ID> events;
    CK_SLOT_ID slot = 0;
    while (p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr) == CKR_OK) {
        events.push_back(slot);
    }
    return events;
}

// Fills text up to size bytes, not characters. The text must not be longer than size: the
// subtraction is unsigned and would wrap to a huge count.
std::string Padded(const std::string& text, std::size_t size, char filler = ' ')
{
    return text + std::string(size - text.size(), filler);
}

TEST_F(ReaderVariantsTest, SingleSlotReaderShowsOneTokenAndTheNextReaderFollowsIt)
{
    LoadState(R"(
[reader]
name = Single Slot Reader
slots = 1
[card]
[token]
label = Single (Authentication PIN)

[reader]
name = Twin Slot Reader
[card]
)");
    // The first reader takes slot 1 alone, so the second, with the usual two slots, starts at 2
    // and not at 3.
    EXPECT_EQ(SlotList(false), (std::vector<CK_SLOT_ID>{1, 2, 3}));
    EXPECT_EQ(Trimmed(TokenInfo(1).label), "Single (Authentication PIN)");
    EXPECT_EQ(SlotDescription(m_p11, 2), Padded("Twin Slot Reader", 64));
    EXPECT_EQ(Trimmed(TokenInfo(2).label), "eID (Authentication PIN)");
    EXPECT_EQ(sim_reader_first_slot(1), 2u);

    ASSERT_EQ(sim_remove_card(0), 0);
    // One slot gives one event, both for the removal and for the insertion below.
    EXPECT_EQ(DrainEvents(m_p11), std::vector<CK_SLOT_ID>{1});
    EXPECT_EQ(SlotList(true), (std::vector<CK_SLOT_ID>{2, 3}));
    // Any card fits: the reader shows its first token only.
    ASSERT_EQ(sim_insert_card(0, nullptr), 0) << sim_last_error();
    EXPECT_EQ(DrainEvents(m_p11), std::vector<CK_SLOT_ID>{1});
    EXPECT_EQ(Trimmed(TokenInfo(1).label), "Smilškalne (Authentication PIN)");

    EXPECT_EQ(sim_load_state_text("[reader]\nslots = 1\n[card]\n[token]\n[token]\n"), -1);
    EXPECT_STREQ(sim_last_error(), "line 5: a card shows one token per slot of its reader, here 1");
}

TEST_F(ReaderVariantsTest, ThreeSlotReaderShowsAThirdToken)
{
    LoadState(R"(
[reader]
name = Triple Slot Reader
slots = 3
[card]
[token]
[token]
[token]
label = Third (Extra PIN)
pin = 24680
)");
    EXPECT_EQ(SlotList(false), (std::vector<CK_SLOT_ID>{1, 2, 3}));
    EXPECT_EQ(SlotList(true), (std::vector<CK_SLOT_ID>{1, 2, 3}));
    EXPECT_EQ(SlotDescription(m_p11, 3), Padded("Triple Slot Reader", 64));
    EXPECT_EQ(Trimmed(TokenInfo(3).label), "Third (Extra PIN)");
    EXPECT_EQ(Login(OpenSession(3, false), CKU_USER, "24680"), CKR_OK);
    // The PUK is the card's, whichever token asks.
    EXPECT_EQ(Login(OpenSession(2, true), CKU_SO, "87654321"), CKR_PIN_INCORRECT);
    // The wrong PUK went in through slot 2 and the count is read through slot 3: 3 tries less 1
    // leaves 2 for the card as a whole.
    EXPECT_EQ(sim_pin_tries_left(3, SIM_PUK), 2);

    ASSERT_EQ(sim_remove_card(0), 0);
    EXPECT_EQ(DrainEvents(m_p11), (std::vector<CK_SLOT_ID>{1, 2, 3}));
    ASSERT_EQ(sim_insert_card(0, nullptr), 0) << sim_last_error();
    EXPECT_EQ(DrainEvents(m_p11), (std::vector<CK_SLOT_ID>{1, 2, 3}));
    // The card now in the reader is the built-in one, so the label given in the state has gone
    // with the removed card.
    EXPECT_EQ(Trimmed(TokenInfo(3).label), "eID (Extra PIN)");

    EXPECT_EQ(sim_insert_card(0, "[card]\n[token]\n[token]\n[token]\n[token]\n"), -1);
    EXPECT_STREQ(sim_last_error(), "line 5: a card has at most 3 tokens");
}

TEST_F(ReaderVariantsTest, ReaderNameCutInsideACharacterComesAsItsBytes)
{
    // 63 letters, then the first byte of the two-byte "š" (C5 A1): the reader cut its name
    // at 64 bytes.
    const std::string name = std::string(63, 'R') + "\xC5";
    std::string hex;
    // The bytes must be unsigned: 0xC5 then splits into 12 and 5, giving "C5". As a signed char it
    // would be negative and the shift would index outside kDigits.
    for (const unsigned char byte : name) {
        static const char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    LoadState("[reader]\nname = hex:" + hex + "\n[card]\n");
    EXPECT_EQ(SlotDescription(m_p11, 1), name);
    EXPECT_EQ(SlotDescription(m_p11, 2), name);

    // "A1" would complete the character but makes 65 bytes. The name is refused rather than cut,
    // and the message quotes the value as it was written.
    EXPECT_EQ(sim_load_state_text(("[reader]\nname = hex:" + hex + "A1\n").c_str()), -1);
    EXPECT_STREQ(sim_last_error(), ("line 2: 'hex:" + hex + "A1' is longer than 64 bytes").c_str());
    // Three hex digits leave half a byte over, which is an error and not a byte of its own.
    EXPECT_EQ(sim_load_state_text("[reader]\nname = hex:C5A\n"), -1);
    EXPECT_STREQ(sim_last_error(), "line 2: malformed value 'C5A'");
}

TEST_F(ReaderVariantsTest, NamesMayBePaddedWithNuls)
{
    LoadState(R"(
[reader]
name = Nul Padded Reader
padding = nuls
[card]
[token]
label = hex:FF FE 41
padding = nuls
[token]
label = Blank (Signature PIN)
)");
    EXPECT_EQ(SlotDescription(m_p11, 1), Padded("Nul Padded Reader", 64, '\0'));
    // Padding is chosen for each token by itself. This label is three bytes followed by 29 NULs,
    // while the second token, which says nothing about padding, keeps its blanks.
    const CK_TOKEN_INFO odd = TokenInfo(1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(odd.label), 32),
              Padded("\xFF\xFE\x41", 32, '\0'));
    const CK_TOKEN_INFO plain = TokenInfo(2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.label), 32),
              Padded("Blank (Signature PIN)", 32));

    EXPECT_EQ(sim_load_state_text("[reader]\npadding = zeros\n"), -1);
    EXPECT_STREQ(sim_last_error(), "line 2: expected blanks or nuls");
}

TEST_F(ReaderVariantsTest, ForeignCardIsPresentButNotRecognised)
{
    LoadState("[reader]\nname = Foreign Card Reader\n[card]\nrecognised = no\n");
    // An unknown card still counts as a card: both slots are listed as holding a token and carry
    // CKF_TOKEN_PRESENT. Only calls that need the token itself answer CKR_TOKEN_NOT_RECOGNIZED.
    EXPECT_EQ(SlotList(true), (std::vector<CK_SLOT_ID>{1, 2}));
    for (CK_SLOT_ID slot : {1ul, 2ul}) {
        CK_SLOT_INFO slotInfo{};
        ASSERT_EQ(m_p11->C_GetSlotInfo(slot, &slotInfo), CKR_OK);
        EXPECT_EQ(slotInfo.flags, CKF_TOKEN_PRESENT | CKF_REMOVABLE_DEVICE | CKF_HW_SLOT);
        CK_TOKEN_INFO tokenInfo{};
        EXPECT_EQ(m_p11->C_GetTokenInfo(slot, &tokenInfo), CKR_TOKEN_NOT_RECOGNIZED) << slot;
        CK_SESSION_HANDLE session = 0;
        EXPECT_EQ(m_p11->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session),
                  CKR_TOKEN_NOT_RECOGNIZED)
            << slot;
        // A refused open must leave the caller's handle as it was, here 0.
        EXPECT_EQ(session, 0u);
    }
}

TEST_F(ReaderVariantsTest, WriteProtectedTokenOpensReadOnlySessionsOnly)
{
    // write_protected stands under the first [token] and applies to that one alone; the second
    // token of the same card still takes read-write sessions.
    LoadState("[reader]\nname = R\n[card]\n[token]\nwrite_protected = yes\n[token]\n");
    EXPECT_NE(TokenFlags(1) & CKF_WRITE_PROTECTED, 0u);
    EXPECT_EQ(TokenFlags(2) & CKF_WRITE_PROTECTED, 0u);
    CK_SESSION_HANDLE session = 0;
    EXPECT_EQ(
        m_p11->C_OpenSession(1, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &session),
        CKR_TOKEN_WRITE_PROTECTED);
    EXPECT_EQ(session, 0u);
    EXPECT_EQ(Login(OpenSession(1, false), CKU_USER, "1234"), CKR_OK);
    OpenSession(2, true);
    // Slot 2 was opened read-write just above and stays open, as its handle is not needed: the
    // session shows up in this count.
    EXPECT_EQ(TokenInfo(2).ulRwSessionCount, 1u);
}

} // namespace
} // namespace simtest
