// The connection the main window keeps, without a window: the module started through it, a
// connection kept, let go or replaced as cards and the preferred reader change, and the PIN's
// state read again after a PIN operation. Asserted on its answers and the module's journal.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HolderCertificates.h"
#include "SimulatedCard.h"
#include "card/CardConnector.h"
#include "card/CardReadingReport.h"
#include "card/Pkcs11Module.h"

namespace {

using Calls = std::vector<std::string>;

// The state text lists the readers in this order, so this one is reader 0 and the next is reader 1
// wherever a test passes a reader's number.
const char kReaderA[] = "Kestrava Duo Reader 00 00";
const char kReaderB[] = "Norvik Desk Reader 01 00";

// Card reading's boxes and certificates are the window's business; these tests look at what
// the connection keeps.
class IgnoredReport : public CardReadingReport
{
public:
    void ReportError(const wxString&) override {}
    void ReportWarning(const wxString&) override {}
    void ShowHolderCertificate(const CertificateRecord&) override {}
};

// Both readers hold the same card text, so the certificates cannot tell the two cards apart; only
// the slot or the reader's name can.
std::string TwoReadersWithCards()
{
    return "[reader]\nname = " + std::string(kReaderA) + "\n" + HolderCardText() +
           "[reader]\nname = " + kReaderB + "\n" + HolderCardText();
}

class CardConnectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulator's state does not belong to the fixture, so it is emptied before each test
        // as well as after.
        sim_reset();
        // LoadModule answers with a failure, so an empty optional is success. The module is loaded
        // but not initialised, which leaves the first C_Initialize to the tests that look at it.
        ASSERT_FALSE(m_card.LoadModule(KELVANE_SIM_MODULE_FILE).has_value());
    }

    void TearDown() override
    {
        m_module.Close();
        sim_reset();
    }

    // The module started as the window starts it, the state loaded, its slot events seen
    // once as the program's first look sees them, and the journal cleared.
    void Start(const std::string& state)
    {
        ASSERT_EQ(m_card.InitializeModule(), static_cast<CK_RV>(CKR_OK));
        LoadSimState(state);
        // Nothing is connected yet; the call is here for the slot events it takes in, which would
        // otherwise meet the first look the test makes.
        m_card.DropStaleConnection();
        sim_journal_clear();
    }

    // Returns void because gtest's ASSERT macros need that. A failed one ends this helper and not
    // the test that called it. The journal is cleared last, so a test sees only the calls made
    // after the connection.
    void ConnectTo(int reader)
    {
        IgnoredReport report;
        ASSERT_TRUE(m_card.ReadCard(sim_reader_first_slot(reader), report));
        sim_journal_clear();
    }

    // One wrong PIN1 on the card in the reader, as a failed PIN operation leaves it.
    void SpendATry(int reader)
    {
        // Goes straight to the function list, past the connector, so the flags the connector holds
        // stay as they were before the wrong PIN until a test refreshes them.
        CK_FUNCTION_LIST_PTR module = m_card.Module();
        CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
        ASSERT_EQ(module->C_OpenSession(sim_reader_first_slot(reader), CKF_SERIAL_SESSION, nullptr,
                                        nullptr, &session),
                  static_cast<CK_RV>(CKR_OK));
        // PKCS#11 takes a PIN with its length and no closing zero, so the array has exactly four
        // characters and sizeof gives 4.
        CK_UTF8CHAR wrong[] = {'9', '9', '9', '9'};
        EXPECT_EQ(module->C_Login(session, CKU_USER, wrong, sizeof wrong),
                  static_cast<CK_RV>(CKR_PIN_INCORRECT));
        module->C_CloseSession(session);
        sim_journal_clear();
    }

    // Declared before the connector, which is built from it: members are constructed in the order
    // of their declaration and destroyed in reverse.
    Pkcs11Module m_module;
    CardConnector m_card{m_module, ""};
};

// Stands outside the fixture, whose SetUp would already have loaded a module that works.
TEST(CardConnectorModuleTest, AModuleThatDoesNotLoadLeavesNoFunctionList)
{
    Pkcs11Module module;
    CardConnector card(module, "");

    const std::optional<ModuleLoadFailure> failure = card.LoadModule("/nonexistent/zmrk-pkcs11.so");

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->stage, ModuleLoadFailure::Stage::Library);
    // The system's bare wording for a missing file, without the path.
    EXPECT_EQ(failure->reason, "No such file or directory");
    EXPECT_FALSE(card.ModuleLoaded());
    EXPECT_EQ(card.Module(), nullptr);
}

// What initialising answers, and whether the library that is ready is asked for its slots.
struct Initialisation
{
    // Becomes the end of the test's name, where gtest takes only letters, digits and underscores.
    const char* name;
    // Called on the loaded connection before the initialisation looked at.
    std::function<void(CardConnector&)> before;
    CK_RV answer;
    Calls calls;
};

// gtest finds this through the namespace of its argument, so it has to stay beside the type.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Initialisation& c, std::ostream* out)
{
    *out << c.name;
}

class CardConnectorInitialisationTest : public CardConnectorTest,
                                        public ::testing::WithParamInterface<Initialisation>
{
};

TEST_P(CardConnectorInitialisationTest, AnswersTheModuleAndWakesTheReaderListWhenReady)
{
    const Initialisation& c = GetParam();
    c.before(m_card);
    // Clears away what the preparation called: in the AlreadyInitialised case the first
    // C_Initialize must not be counted with the second.
    sim_journal_clear();

    EXPECT_EQ(m_card.InitializeModule(), c.answer);
    EXPECT_EQ(JournalFunctions(), c.calls);
}

// The slot list is what tells a usable library from one that is not: it is asked for after CKR_OK
// and after CKR_CRYPTOKI_ALREADY_INITIALIZED, but not after a refusal.
INSTANTIATE_TEST_SUITE_P(
    Answers, CardConnectorInitialisationTest,
    ::testing::Values(
        Initialisation{"First", [](CardConnector&) {}, CKR_OK, {"C_Initialize", "C_GetSlotList"}},
        Initialisation{"AlreadyInitialised",
                       [](CardConnector& card) { card.InitializeModule(); },
                       CKR_CRYPTOKI_ALREADY_INITIALIZED,
                       {"C_Initialize", "C_GetSlotList"}},
        Initialisation{"Refused",
                       [](CardConnector&) {
                           // Makes the next C_Initialize fail. The forced answer has to survive
                           // the clearing of the journal that follows.
                           ASSERT_EQ(sim_force_result("C_Initialize", 1, CKR_HOST_MEMORY), 0);
                       },
                       CKR_HOST_MEMORY,
                       {"C_Initialize"}}),
    [](const auto& info) { return std::string(info.param.name); });

// What card discovery finds after the card connected in the first reader has lived through a
// change.
struct DiscoveryCase
{
    const char* name;
    // Runs while the card in reader 0 is connected.
    std::function<void(CardConnector&)> change;
    bool dropped;
    // The reader whose card is chosen; none when the connection stands.
    std::optional<int> chosenReader;
    // The exact calls discovery makes. An empty list means they are not compared, not that none
    // are expected.
    Calls calls;
};

void PrintTo(const DiscoveryCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConnectorDiscoveryTest : public CardConnectorTest,
                               public ::testing::WithParamInterface<DiscoveryCase>
{
protected:
    void SetUp() override
    {
        // The base loads the module that Start then initialises, so it goes first.
        CardConnectorTest::SetUp();
        Start(TwoReadersWithCards());
        ConnectTo(0);
    }
};

TEST_P(ConnectorDiscoveryTest, KeepsLetsGoOrReplacesTheConnection)
{
    const DiscoveryCase& c = GetParam();
    c.change(m_card);
    sim_journal_clear();

    const CardConnector::Discovery discovery = m_card.DiscoverCard();

    EXPECT_EQ(discovery.droppedConnection, c.dropped);
    // Discovery chooses a card without reading it, so once the old connection is dropped nothing
    // is connected until ReadCard is called with the chosen slot.
    EXPECT_EQ(m_card.Connected(), !c.chosenReader.has_value());
    if (c.chosenReader) {
        ASSERT_TRUE(discovery.choice.has_value());
        EXPECT_EQ(discovery.choice->outcome, SlotChoice::Outcome::Chosen);
        EXPECT_EQ(discovery.choice->slot, sim_reader_first_slot(*c.chosenReader));
    } else {
        // A connection that stands leaves nothing to choose, and it must still be the one made in
        // reader 0.
        EXPECT_FALSE(discovery.choice.has_value());
        EXPECT_EQ(m_card.CardSlot(), sim_reader_first_slot(0));
    }
    if (!c.calls.empty()) {
        EXPECT_EQ(JournalFunctions(), c.calls);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ConnectorDiscoveryTest,
    ::testing::Values(DiscoveryCase{"NothingChanged",
                                    [](CardConnector&) {},
                                    false,
                                    std::nullopt,
                                    {"C_GetSlotList", "C_WaitForSlotEvent", "C_GetSlotInfo"}},
                      // The reader is asked once more after the check, which asked it already.
                      DiscoveryCase{"TheConnectedReaderPreferred",
                                    [](CardConnector& card) { card.SetPreferredReader(kReaderA); },
                                    false,
                                    std::nullopt,
                                    {"C_GetSlotList", "C_WaitForSlotEvent", "C_GetSlotInfo",
                                     "C_GetSlotInfo"}},
                      // With both cards in, only a preferred reader makes one the card to read.
                      DiscoveryCase{"TheCardTakenOutAndPutBack",
                                    [](CardConnector& card) {
                                        card.SetPreferredReader(kReaderA);
                                        // By the time discovery looks, a card is in the reader
                                        // again, yet the old connection must go: in PKCS#11 taking
                                        // a token out ends its sessions. The same reader is then
                                        // chosen afresh, so the case expects a drop together with
                                        // reader 0.
                                        ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();
                                        ASSERT_EQ(sim_insert_card(0, HolderCardText().c_str()), 0)
                                            << sim_last_error();
                                    },
                                    true,
                                    0,
                                    {}},
                      DiscoveryCase{"AnotherReaderPreferred",
                                    [](CardConnector& card) { card.SetPreferredReader(kReaderB); },
                                    true,
                                    1,
                                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardConnectorTest, ACardTakenOutIsLetGoOnceAndItsReaderNoLongerNamed)
{
    Start(TwoReadersWithCards());
    ConnectTo(0);
    EXPECT_EQ(m_card.ConnectedReaderName(), wxString(kReaderA));

    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();

    // The first look reports the loss and forgets the connection. The second has nothing left to
    // drop and answers false, so one removal is reported once.
    EXPECT_TRUE(m_card.DropStaleConnection());
    EXPECT_FALSE(m_card.Connected());
    EXPECT_FALSE(m_card.DropStaleConnection());
    EXPECT_EQ(m_card.ConnectedReaderName(), std::nullopt);
}

TEST_F(CardConnectorTest, ACardThatShowsNoCertificateIsNotConnected)
{
    // The card is present and has both tokens, but they hold no objects. This keeps the case apart
    // from an empty reader.
    Start("[reader]\nname = " + std::string(kReaderA) +
          "\n[card]\n[token]\nlabel = Empty (Authentication PIN)\n"
          "[token]\nlabel = Empty (Signature PIN)\n");
    IgnoredReport report;

    EXPECT_FALSE(m_card.ReadCard(sim_reader_first_slot(0), report));
    EXPECT_FALSE(m_card.Connected());
}

TEST_F(CardConnectorTest, ThePinsStateIsReadAgainFromItsOwnToken)
{
    Start(TwoReadersWithCards());
    ConnectTo(0);
    ASSERT_EQ(m_card.PinSlot(PinKind::Pin1), sim_reader_first_slot(0));
    // The signature application is the token in the slot after the first one.
    ASSERT_EQ(m_card.PinSlot(PinKind::Pin2), sim_reader_first_slot(0) + 1);
    const std::optional<CK_FLAGS> pin2Before = m_card.TokenFlags(PinKind::Pin2);
    ASSERT_TRUE(pin2Before.has_value());
    // Spends the try on PIN1's token alone, so a change in PIN2's flags could only come from
    // asking or storing the wrong token.
    SpendATry(0);

    m_card.RefreshTokenFlags(PinKind::Pin1, true);

    ASSERT_TRUE(m_card.TokenFlags(PinKind::Pin1).has_value());
    // PKCS#11 sets this flag once a wrong PIN has been entered since the last right one, so a
    // single try is enough to show it.
    EXPECT_TRUE(*m_card.TokenFlags(PinKind::Pin1) & CKF_USER_PIN_COUNT_LOW);
    EXPECT_EQ(m_card.TokenFlags(PinKind::Pin2), pin2Before);
    EXPECT_EQ(JournalFunctions(), Calls{"C_GetTokenInfo"});
    // The single call shows that one token was asked; its slot shows that it was PIN1's. Reading
    // with at() throws on an empty journal, where an index would be undefined.
    EXPECT_EQ(Journal().at(0).slot, sim_reader_first_slot(0));
}

TEST_F(CardConnectorTest, ASlotOnAnotherReaderIsNotAskedAndItsStateIsUnknown)
{
    Start(TwoReadersWithCards());
    ConnectTo(0);

    // With false the token is not asked and its flags become unknown, even though they were known
    // from the connection. PIN1's flags stay.
    m_card.RefreshTokenFlags(PinKind::Pin2, false);

    EXPECT_EQ(m_card.TokenFlags(PinKind::Pin2), std::nullopt);
    EXPECT_TRUE(m_card.TokenFlags(PinKind::Pin1).has_value());
    EXPECT_EQ(JournalFunctions(), Calls{});
}

TEST_F(CardConnectorTest, ATokenAloneOnItsReaderHoldsBothPinsState)
{
    // With one slot there is no second token for PIN2, so both PINs resolve to the same slot.
    Start("[reader]\nname = " + std::string(kReaderA) + "\nslots = 1\n" +
          CardStateText({"Alone (Authentication PIN)", {LatvianHolder().authentication}}));
    ConnectTo(0);
    ASSERT_EQ(m_card.PinSlot(PinKind::Pin2), m_card.PinSlot(PinKind::Pin1));
    SpendATry(0);

    // Only PIN2 is named, but the flags belong to the shared token, so PIN1 must show the spent
    // try too. Updating one alone would leave the other out of date.
    m_card.RefreshTokenFlags(PinKind::Pin2, true);

    for (PinKind kind : {PinKind::Pin1, PinKind::Pin2}) {
        ASSERT_TRUE(m_card.TokenFlags(kind).has_value());
        EXPECT_TRUE(*m_card.TokenFlags(kind) & CKF_USER_PIN_COUNT_LOW);
    }
}

} // namespace
