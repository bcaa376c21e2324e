// Connecting to the card: choosing the slot, reading both of the card's applications, and
// keeping or dropping the connection, as the user and the module see it.

#include <algorithm>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "DialogTesting.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "ModuleCallRules.h"
#include "gui/MyKelvaneFrame.h"
#include "sim-middleware/personalisation/DemoHolder.h"

namespace {

const char kReader[] = "Kestrava Duo Reader 00 00";

// Exact match of whole lines, so details such as the certificate count in a "Parsing ..." line are
// checked as well.
int Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The log lines of card reading itself, without the certificate details of the parser,
// which are indented.
std::vector<std::string> CardReadingLines(const std::vector<std::string>& lines)
{
    // Drops only lines that begin with a tab. Empty lines are kept, and the order stays as logged,
    // so the result can be compared with a complete expected list.
    std::vector<std::string> reading;
    for (const std::string& line : lines)
        if (line.empty() || line[0] != '\t')
            reading.push_back(line);
    return reading;
}

// The slots of the sessions the module opened, in order.
std::vector<CK_SLOT_ID> SessionSlots()
{
    // Failed openings are left out, so this shows which slots were really read. Tests that care
    // about attempts use CallCount("C_OpenSession"), which includes the failed ones.
    std::vector<CK_SLOT_ID> slots;
    for (const SimCallRecord& call : Journal())
        if (std::string(call.function) == "C_OpenSession" && call.result == CKR_OK)
            slots.push_back(call.slot);
    return slots;
}

class CardReadingTest : public KelvaneAppTest
{
protected:
    // Gives every test the complete holder's card by default. A test that needs another card calls
    // LoadSimState again before StartWithModuleReady.
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        LoadSimState(ReaderStateText(kReader, HolderCardText()));
    }

    // Starts Kelvane, then loads the module, so that the journal and the log show only what
    // the test's own steps do.
    void StartWithModuleReady()
    {
        ASSERT_TRUE(StartKelvane());
        // Loading the module is done here, ahead of the test's own connect, because it makes
        // module calls of its own.
        ASSERT_TRUE(Window().InitializePkcs11Module());
        // The journal is cleared only after the module is loaded. In the other order the calls
        // made by loading would stay in the journal and spoil the tests that count calls.
        sim_journal_clear();
        MarkLog();
    }

    MainWindowTestAccess WindowAccess() { return MainWindowTestAccess(Window()); }

    // Closed by the reading itself, not by the module's finalisation at exit.
    void ExpectEverySessionClosed()
    {
        // Pairs openings with closings in the journal. It must run before the program shuts down,
        // because finalising the module would end leftover sessions and hide a missing close.
        EXPECT_EQ(SessionsLeftOpen(Journal()), std::vector<std::string>{});
        // Also fails the test if the simulator noticed module calls that overlapped each other.
        EXPECT_FALSE(sim_overlap_detected());
    }
};

TEST_F(CardReadingTest, ConnectingReadsBothApplicationsAndShowsTheReader)
{
    StartWithModuleReady();

    WindowAccess().ClickConnect();

    // The complete sequence matters. The second token label is logged only once the signature
    // search begins, and the counts 2 and 1 show which certificates lie where: authentication and
    // ciphering on the first slot, signature on the second.
    const std::vector<std::string> expected{
        "Reading the content of a smart card",
        std::string("Reading content of the card on reader \"") + kReader + "\"",
        "Token Label = Smilškalne (Authentication PIN)",
        "Looking for Authentication/Ciphering certificate(s)",
        "Parsing 2 certificates found on authentication/ciphering slot.",
        "Parsing OK",
        "Looking for Signature certificate",
        "Token Label = Smilškalne (Signature PIN)",
        "Parsing 1 certificates found on signature slot.",
        "Parsing OK"};
    // Compared as whole vectors, so a missing, extra or reordered line fails the test.
    EXPECT_EQ(CardReadingLines(NewLogMessages()), expected);
    EXPECT_EQ(WindowAccess().StatusText(), wxString::FromUTF8("Connected to \"") + kReader + "\"");
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 1);
    // The card's two applications appear as two neighbouring slots of one reader, and each gets a
    // session of its own, PIN1's first.
    EXPECT_EQ(SessionSlots(),
              (std::vector<CK_SLOT_ID>{sim_reader_first_slot(0), sim_reader_first_slot(0) + 1}));
    ExpectEverySessionClosed();
}

TEST_F(CardReadingTest, SessionsAreReadOnlyAndSearchForTokenCertificates)
{
    StartWithModuleReady();

    WindowAccess().ClickConnect();

    int searches = 0;
    for (const SimCallRecord& call : Journal()) {
        const std::string function = call.function;
        if (function == "C_OpenSession") {
            // CKF_SERIAL_SESSION must always be set in PKCS #11. Equality, not a bit test, proves
            // that CKF_RW_SESSION is absent, which is what makes the session read-only.
            EXPECT_EQ(call.flags, static_cast<CK_FLAGS>(CKF_SERIAL_SESSION));
        }
        if (function == "C_FindObjectsInit") {
            ++searches;
            // Asserted before the two entries below are read, because they mean nothing if the
            // search template is shorter.
            ASSERT_EQ(call.attribute_count, 2u);
            EXPECT_EQ(call.attribute_types[0], static_cast<CK_ATTRIBUTE_TYPE>(CKA_CLASS));
            EXPECT_EQ(call.attribute_types[1], static_cast<CK_ATTRIBUTE_TYPE>(CKA_TOKEN));
        }
        if (function == "C_FindObjects") {
            // Objects are fetched one at a time, so a search that finds n of them takes n + 1
            // calls, the last one coming back empty. The numbered C_FindObjects failures further
            // down depend on this.
            EXPECT_LE(call.count, 1u);
        }
    }
    // One search per application. This also keeps the test from passing when the journal holds no
    // search and the loop checks nothing.
    EXPECT_EQ(searches, 2);
}

struct LabelCase
{
    const char* firstTokenLabel;
    const char* secondTokenLabel;
    // Decides both which token gets the signature certificate and which order of sessions is
    // expected.
    bool firstTokenIsTheSignatureApplication;
};

void PrintTo(const LabelCase& c, std::ostream* out)
{
    *out << "labels \"" << c.firstTokenLabel << "\" and \"" << c.secondTokenLabel << "\"";
}

class TokenLabelTest : public CardReadingTest, public ::testing::WithParamInterface<LabelCase>
{
};

// The same two sets of certificates are placed on either slot under varying labels. The order in
// which sessions are opened shows which token the program took for the signature application.
TEST_P(TokenLabelTest, TheSignatureApplicationIsToldByItsLabel)
{
    const HolderCertificates& holder = LatvianHolder();
    // The label is left empty here and filled in below from the case, so that certificates and
    // labels can be combined freely.
    const SimToken pinTokens{"", {holder.authentication, holder.ciphering}};
    const SimToken signatureToken{"", {holder.signature}};
    SimToken first = GetParam().firstTokenIsTheSignatureApplication ? signatureToken : pinTokens;
    SimToken second = GetParam().firstTokenIsTheSignatureApplication ? pinTokens : signatureToken;
    first.label = GetParam().firstTokenLabel;
    second.label = GetParam().secondTokenLabel;
    // Replaces the card from SetUp and has to come before the program starts reading.
    LoadSimState(ReaderStateText(kReader, CardStateText(first, second)));
    StartWithModuleReady();

    WindowAccess().ClickConnect();

    const CK_SLOT_ID slot = sim_reader_first_slot(0);
    // PIN1's application is read first, wherever it lies. With the signature label on the first
    // slot s, the sessions go to s + 1 and then to s; otherwise to s and then s + 1.
    const std::vector<CK_SLOT_ID> pin1First{slot, slot + 1};
    const std::vector<CK_SLOT_ID> pin2First{slot + 1, slot};
    EXPECT_EQ(SessionSlots(),
              GetParam().firstTokenIsTheSignatureApplication ? pin2First : pin1First);
    // The connection is kept by the card's first slot even when that slot holds the signature
    // application, so it does not follow the order of reading.
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    ExpectEverySessionClosed();
}

INSTANTIATE_TEST_SUITE_P(
    Labels, TokenLabelTest,
    ::testing::Values(LabelCase{"Holder (Authentication PIN)", "Holder (Signature PIN)", false},
                      LabelCase{"Holder (Signature PIN)", "Holder (Authentication PIN)", true},
                      // The suffix must end the label: text after it makes an ordinary label.
                      LabelCase{"Holder (Signature PIN) x", "Holder (Signature PIN)", false},
                      LabelCase{"(Signature PIN)", "PIN1", true}));

TEST_F(CardReadingTest, ACardWithoutCertificatesWarnsTwiceAndDoesNotConnect)
{
    // Both tokens are present and properly labelled but hold no objects, so the searches succeed
    // and find nothing. That is a warning, unlike a search that fails.
    LoadSimState(ReaderStateText(
        kReader, CardStateText({"Empty (Authentication PIN)", {}}, {"Empty (Signature PIN)", {}})));
    StartWithModuleReady();
    const std::string pin1Line = "No Authentication or Ciphering certificate found on the card";
    const std::string pin2Line = "No Signature certificate found on the card";

    // Both warnings must come, PIN1's first. Each check runs while its box is open and shows that
    // the matching log line is written only after the box is closed.
    wxTEST_DIALOG(
        WindowAccess().ClickConnect(),
        ExpectWarning(pin1Line, [&] { EXPECT_EQ(Count(NewLogMessages(), pin1Line), 0); }),
        ExpectWarning(pin2Line, [&] { EXPECT_EQ(Count(NewLogMessages(), pin2Line), 0); }));

    EXPECT_EQ(Count(NewLogMessages(), pin1Line), 1);
    EXPECT_EQ(Count(NewLogMessages(), pin2Line), 1);
    // With nothing read from either application there is no connection to keep, although the card
    // is still in the reader.
    EXPECT_EQ(WindowAccess().ConnectedSlot(), std::nullopt);
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 0);
    EXPECT_EQ(WindowAccess().StatusText(), "Not connected");
    ExpectEverySessionClosed();
}

TEST_F(CardReadingTest, ASignatureApplicationThatCannotBeOpenedLeavesTheCardConnected)
{
    StartWithModuleReady();
    // The second opening is the signature application's; the first one, for PIN1, goes through as
    // usual.
    sim_force_result("C_OpenSession", 2, CKR_DEVICE_ERROR);
    const std::string logLine =
        "Error \"CKR_DEVICE_ERROR\" occured while opening a session on signature slot";

    wxTEST_DIALOG(WindowAccess().ClickConnect(),
                  ExpectError("Error \"CKR_DEVICE_ERROR\" occured while opening a session on the "
                              "smart card\nThe card could not be read; it may have been taken out. "
                              "Put the card in the reader and "
                              "press \"Connect to a card reader\" again.",
                              [&] { EXPECT_EQ(Count(NewLogMessages(), logLine), 0); }));

    EXPECT_EQ(Count(NewLogMessages(), logLine), 1);
    // One readable application is enough to stay connected.
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    // IsThisEnabled() looks at the panel's own state and ignores its parents, so a disabled parent
    // window cannot distort the result.
    EXPECT_TRUE(WindowAccess().Page(CertificatePage::Authentication).panel->IsThisEnabled());
    const CertificatePageView signature = WindowAccess().Page(CertificatePage::Signature);
    EXPECT_FALSE(signature.panel->IsThisEnabled());
    EXPECT_EQ(signature.fields[0]->GetValue(), "");
    ExpectEverySessionClosed();
}

TEST_F(CardReadingTest, APin1ApplicationThatCannotBeOpenedStopsTheReading)
{
    StartWithModuleReady();
    // Fails the very first opening, PIN1's. Unlike a failure on the signature slot, this ends the
    // whole reading.
    sim_force_result("C_OpenSession", 1, CKR_DEVICE_ERROR);

    // The error name stands without quotation marks here, while the box for the signature slot
    // puts it in quotation marks. The comparison is exact, so the two texts cannot be shared.
    wxTEST_DIALOG(WindowAccess().ClickConnect(),
                  ExpectError("Error CKR_DEVICE_ERROR occured while opening a session on the smart "
                              "card\nThe card could not be read; it may have been taken out. Put "
                              "the card in the reader and "
                              "press \"Connect to a card reader\" again."));

    const std::vector<std::string> log = NewLogMessages();
    // The last line is still the one announcing the search: on this path the failure is told in
    // the box and adds no line to the log.
    EXPECT_EQ(log.back(), "Looking for Authentication/Ciphering certificate(s)");
    EXPECT_EQ(WindowAccess().ConnectedSlot(), std::nullopt);
    // A single attempt shows that the signature slot is not tried after PIN1's has failed.
    EXPECT_EQ(CallCount("C_OpenSession"), 1);
    ExpectEverySessionClosed();
}

TEST_F(CardReadingTest, AnUnreadableSignatureTokenLabelIsPassedOverInSilence)
{
    StartWithModuleReady();
    // The first token information belongs to the card's first slot, the second to PIN2's.
    sim_force_result("C_GetTokenInfo", 2, CKR_DEVICE_ERROR);

    WindowAccess().ClickConnect();

    const std::vector<std::string> log = CardReadingLines(NewLogMessages());
    // The label is missing from the log and no box is expected, yet the next checks show that the
    // slot is still read as the signature application.
    EXPECT_EQ(Count(log, "Token Label = Smilškalne (Signature PIN)"), 0);
    EXPECT_EQ(Count(log, "Parsing 1 certificates found on signature slot."), 1);
    EXPECT_EQ(WindowAccess().Page(CertificatePage::Signature).fields[0]->GetValue(),
              wxString::FromUTF8("Dārta"));
    ExpectEverySessionClosed();
}

// A search that fails before it finds anything is no sign that the card holds no
// certificate: the holder is told of the failure, never that none was found. Each case makes
// one search call of a card holding all three certificates fail.
struct SearchFailure
{
    const char* name;
    // The PKCS #11 function made to fail. The test also checks its name: a failing
    // C_FindObjectsInit brings extra checks on the calls that must not follow it.
    const char* function;
    int occurrence; // the fourth C_FindObjects is the second application's first
    CK_RV answer;
    // Has to be the name of the constant in answer, because the expected box and log line are
    // built from it.
    const char* answerName;
    const char* logLine; // around the answer's name
    // What the holder has after the box: the card gone ends the reading, and leaves only
    // a connection the first application made.
    bool connected;
    // True only where the reading goes on to the signature application after the failure.
    bool signatureRead;
};

void PrintTo(const SearchFailure& c, std::ostream* out)
{
    *out << c.name;
}

class SearchFailureTest : public CardReadingTest,
                          public ::testing::WithParamInterface<SearchFailure>
{
};

TEST_P(SearchFailureTest, IsToldAsTheFailureItIs)
{
    const SearchFailure& c = GetParam();
    StartWithModuleReady();
    ASSERT_EQ(sim_force_result(c.function, c.occurrence, c.answer), 0) << sim_last_error();
    // The box says "on the card", while the log line names the slot. That is why the log text is
    // built separately below.
    const std::string box = std::string("Error ") + c.answerName +
                            " occurred while looking for certificates on the card";
    const std::string whatToDo =
        "\nThe card could not be read; it may have been taken out. Put the card in the "
        "reader and press \"Connect to a card reader\" again.";
    // Among the answers in the table only CKR_OPERATION_ACTIVE does not point to a missing card. A
    // new case with another such answer has to be added to this condition, or the test will expect
    // the wrong box.
    const bool cardGone = c.answer != CKR_OPERATION_ACTIVE;

    // Exactly one box is expected. When the card is taken to be gone, the other application must
    // not add a second one.
    wxTEST_DIALOG(WindowAccess().ClickConnect(), ExpectError(box + (cardGone ? whatToDo : "")));

    const std::vector<std::string> log = CardReadingLines(NewLogMessages());
    EXPECT_EQ(Count(log, std::string("Error ") + c.answerName +
                             " occurred while looking for certificates on " + c.logLine),
              1);
    // Neither "none found" line may appear, since a failed search says nothing about what the card
    // holds.
    EXPECT_EQ(Count(log, "No Authentication or Ciphering certificate found on the card"), 0);
    EXPECT_EQ(Count(log, "No Signature certificate found on the card"), 0);
    EXPECT_EQ(Count(log, "Parsing 1 certificates found on signature slot."),
              c.signatureRead ? 1 : 0);
    EXPECT_EQ(WindowAccess().ConnectedSlot().has_value(), c.connected);
    // A search that could not start is neither asked for objects nor finished off: up to the
    // close of its session, only the searches before it were.
    if (std::string(c.function) == "C_FindObjectsInit") {
        const std::vector<std::string> functions = JournalFunctions();
        // Will point at the close of the session whose search failed. Every count below stops
        // there, so later searches do not blur the result.
        auto close = functions.begin();
        // Steps to the close numbered c.occurrence: the first search starts at the beginning, each
        // later one just past the previous close. The check against end() keeps close + 1 within
        // the list when there are fewer closes than expected.
        for (int n = 0; n < c.occurrence && close != functions.end(); ++n)
            close = std::find(n == 0 ? close : close + 1, functions.end(), "C_CloseSession");
        // For a failure in search 1 nothing may have been finished, so 0. For search 2 only the
        // first search was, so 1.
        EXPECT_EQ(std::count(functions.begin(), close, "C_FindObjectsFinal"), c.occurrence - 1);
        // The first application holds two certificates, so its search takes three calls: two that
        // bring an object and an empty one. That gives 0 calls before a failing first search and 3
        // before a failing second.
        EXPECT_EQ(std::count(functions.begin(), close, "C_FindObjects"), 3 * (c.occurrence - 1));
    }
    ExpectEverySessionClosed();
}

INSTANTIATE_TEST_SUITE_P(
    Searches, SearchFailureTest,
    ::testing::Values(
        SearchFailure{"FirstSearchCannotStart", "C_FindObjectsInit", 1, CKR_DEVICE_REMOVED,
                      "CKR_DEVICE_REMOVED", "authentication/ciphering slot", false, false},
        SearchFailure{"FirstSearchFailsAtItsFirstObject", "C_FindObjects", 1,
                      CKR_SESSION_HANDLE_INVALID, "CKR_SESSION_HANDLE_INVALID",
                      "authentication/ciphering slot", false, false},
        // An answer that does not mean the card went: the next application is read.
        SearchFailure{"FirstSearchRefused", "C_FindObjectsInit", 1, CKR_OPERATION_ACTIVE,
                      "CKR_OPERATION_ACTIVE", "authentication/ciphering slot", true, true},
        SearchFailure{"SecondSearchCannotStart", "C_FindObjectsInit", 2, CKR_DEVICE_REMOVED,
                      "CKR_DEVICE_REMOVED", "signature slot", true, false},
        SearchFailure{"SecondSearchFailsAtItsFirstObject", "C_FindObjects", 4,
                      CKR_TOKEN_NOT_PRESENT, "CKR_TOKEN_NOT_PRESENT", "signature slot", true,
                      false}),
    NameOfCase());

TEST_F(CardReadingTest, ASearchFailingPartWayKeepsWhatItFound)
{
    StartWithModuleReady();
    // The first object comes; asking for the second fails.
    sim_force_result("C_FindObjects", 2, CKR_DEVICE_ERROR);

    WindowAccess().ClickConnect();

    // The certificate fetched before the failure is still parsed, and no box is expected for the
    // interrupted search.
    EXPECT_EQ(Count(NewLogMessages(), "Parsing 1 certificates found on authentication/ciphering "
                                      "slot."),
              1);
    EXPECT_EQ(WindowAccess().Page(CertificatePage::Authentication).fields[0]->GetValue(),
              wxString::FromUTF8("Dārta"));
    // The ciphering certificate would have been the second object, so its page stays empty while
    // the authentication page is filled.
    EXPECT_EQ(WindowAccess().Page(CertificatePage::Ciphering).fields[0]->GetValue(), "");
    // The search is still finished off.
    EXPECT_EQ(CallCount("C_FindObjectsFinal"), 2);
    ExpectEverySessionClosed();
}

// A reader's section of a state text as written out here, for the readers that the plain
// helper cannot describe.
std::string ReaderSection(const std::string& nameValue, const std::string& extraLines = "")
{
    // The name is used exactly as given: plain text, or the result of HexValue for bytes that are
    // no valid text. Extra lines must each end in a newline, because the next section is appended
    // directly.
    return "[reader]\nname = " + nameValue + "\n" + extraLines;
}

TEST_F(CardReadingTest, ASignatureLabelThatIsNoValidUtf8StillMarksTheSignatureApplication)
{
    // The signature certificate is put on the first token and the authentication certificate on
    // the second, so the test can tell recognition by label from recognition by position.
    const HolderCertificates& holder = LatvianHolder();
    // The first token's label: Latin-1 bytes, then the suffix, padded with NULs.
    const std::string state =
        ReaderSection(kReader) +
        "[card]\n[token]\nlabel = " + HexValue("K\xF6nig (Signature PIN)") +
        "\npadding = nuls\n[object]\nclass = certificate\n" +
        "value = base64:" + personalisation::Base64Text(holder.signature) +
        "\n[token]\nlabel = K\xC3\xB6nig (Authentication PIN)\n[object]\nclass = certificate\n" +
        "value = base64:" + personalisation::Base64Text(holder.authentication) + "\n";
    LoadSimState(state);
    StartWithModuleReady();

    WindowAccess().ClickConnect();

    // Slot + 1 comes first, so the first token was taken for the signature application: the bad
    // byte F6 near the start of the label does not stop the suffix at its end from matching.
    EXPECT_EQ(SessionSlots(),
              (std::vector<CK_SLOT_ID>{sim_reader_first_slot(0) + 1, sim_reader_first_slot(0)}));
    // The given slot is also the signature slot: its label is logged for both.
    EXPECT_EQ(Count(NewLogMessages(), "Token Label = K\xEF\xBF\xBDnig (Signature PIN)"), 2);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    ExpectEverySessionClosed();
}

TEST_F(CardReadingTest, AReaderNameCutInsideACharacterIsShownUpToIt)
{
    // 63 bytes of text, then the first byte of "ā", which the middleware cut off at the
    // field's end.
    const std::string cut = std::string(31, 'R') + " " + std::string(31, 'x') + "\xC4";
    // Guards the example itself: 31 + 1 + 31 + 1 = 64 bytes, the full width of the slot
    // description in PKCS #11, so the cut character really is the last thing in the field.
    ASSERT_EQ(cut.size(), 64u);
    LoadSimState(ReaderSection(HexValue(cut)) + HolderCardText());
    StartWithModuleReady();

    WindowAccess().ClickConnect();

    // The lone lead byte C4 is shown as U+FFFD, and the 63 bytes before it stay as they are.
    const std::string shown = std::string(31, 'R') + " " + std::string(31, 'x') + "\xEF\xBF\xBD";
    // Compared as UTF-8 so that the replacement character is not lost in a locale conversion.
    EXPECT_EQ(WindowAccess().StatusText().utf8_string(), "Connected to \"" + shown + "\"");
    EXPECT_EQ(Count(NewLogMessages(), "Reading content of the card on reader \"" + shown + "\""),
              1);
}

TEST_F(CardReadingTest, AForeignCardIsReportedAndNotRead)
{
    // A card is present but the module does not recognise its token, so it is found in the reader
    // and the failure comes later, when its token information is read.
    LoadSimState(ReaderStateText(kReader, "[card]\nrecognised = no\n"));
    StartWithModuleReady();
    const std::string logLine =
        "Error CKR_TOKEN_NOT_RECOGNIZED occured while reading token information on slot " +
        std::to_string(sim_reader_first_slot(0));

    // The box carries no advice to put the card back, since this answer does not mean that the
    // card has gone. The slot number appears only in the log line.
    wxTEST_DIALOG(WindowAccess().ClickConnect(),
                  ExpectError("Error CKR_TOKEN_NOT_RECOGNIZED occured while reading card "
                              "information",
                              [&] { EXPECT_EQ(Count(NewLogMessages(), logLine), 0); }));

    EXPECT_EQ(NewLogMessages().back(), logLine);
    // The reading stops at the token information, before any session is opened.
    EXPECT_EQ(CallCount("C_OpenSession"), 0);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), std::nullopt);
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 0);
}

// The slot after the card's belongs to the next reader: the card's token is read alone, and
// that reader's card is never taken for this card's signature application.
struct NextReaderCase
{
    const char* name;
    // Appended after the reader under test, so that its first slot directly follows the card's
    // only slot. Empty when there is no other reader.
    std::string nextReader;
};

void PrintTo(const NextReaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class SingleSlotReaderTest : public CardReadingTest,
                             public ::testing::WithParamInterface<NextReaderCase>
{
};

TEST_P(SingleSlotReaderTest, IsConnectedThroughItsOneApplication)
{
    const HolderCertificates& holder = LatvianHolder();
    // One slot only: the usual place of the second application, slot + 1, lies outside this
    // reader.
    LoadSimState(ReaderSection(kReader, "slots = 1\n") +
                 "[card]\n[token]\nlabel = Holder (Authentication PIN)\n[object]\n"
                 "class = certificate\nvalue = base64:" +
                 personalisation::Base64Text(holder.authentication) + "\n" + GetParam().nextReader);
    StartWithModuleReady();

    WindowAccess().ClickConnect();

    // No search for a signature certificate is announced, and no warning is expected for the
    // missing one, because the lone token is treated as the whole card.
    const std::vector<std::string> expected{
        "Reading the content of a smart card",
        std::string("Reading content of the card on reader \"") + kReader + "\"",
        "Token Label = Holder (Authentication PIN)",
        "The token is alone on its reader: all of its certificates are read as the card's one "
        "application",
        "Looking for Authentication/Ciphering certificate(s)",
        "Parsing 1 certificates found on authentication/ciphering slot.",
        "Parsing OK"};
    EXPECT_EQ(CardReadingLines(NewLogMessages()), expected);
    // A single session on the card's own slot. In the case where the next reader holds a card
    // labelled as a signature application, a second entry here would mean that a foreign card was
    // read.
    EXPECT_EQ(SessionSlots(), std::vector<CK_SLOT_ID>{sim_reader_first_slot(0)});
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    EXPECT_EQ(WindowAccess().Page(CertificatePage::Authentication).fields[0]->GetValue(),
              wxString::FromUTF8("Dārta"));
    // Without a signature application this button on its page has nothing to act on and stays
    // disabled.
    EXPECT_FALSE(WindowAccess().Page(CertificatePage::Signature).buttons[1]->IsEnabled());
    ExpectEverySessionClosed();
}

INSTANTIATE_TEST_SUITE_P(
    NextReaders, SingleSlotReaderTest,
    ::testing::Values(NextReaderCase{"Empty", ReaderSection("Norvik Desk Reader 01 00")},
                      NextReaderCase{
                          "WithACardWhoseSignatureComesFirst",
                          ReaderSection("Norvik Desk Reader 01 00", "slots = 1\n") +
                              "[card]\n[token]\nlabel = Other (Signature PIN)\n[object]\n"
                              "class = certificate\nvalue = base64:" +
                              personalisation::Base64Text(LatvianHolder().signature) + "\n"},
                      NextReaderCase{"None", ""}),
    NameOfCase());

TEST_F(CardReadingTest, ACardWithThreeApplicationsIsReadAsOneCard)
{
    // The additional token is appended behind the two from HolderCardText, so the card fills all
    // three slots of the reader.
    LoadSimState(ReaderSection(kReader, "slots = 3\n") + HolderCardText() +
                 "[token]\nlabel = Holder (Extra PIN)\n");
    StartWithModuleReady();

    WindowAccess().ClickConnect();

    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    // Only the first two slots are opened. The third token adds no session, and its slot does not
    // count as another card, which would have ended in the warning about several cards.
    EXPECT_EQ(SessionSlots(),
              (std::vector<CK_SLOT_ID>{sim_reader_first_slot(0), sim_reader_first_slot(0) + 1}));
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 1);
    ExpectEverySessionClosed();
}

struct RemovalCase
{
    const char* name;
    // Written into the module's section of the state text. It must agree with the answer below:
    // "closed" makes the handle invalid, "device_removed" keeps it and reports the removal.
    const char* removedSessions; // how the module answers on the sessions of a card gone
    const char* answer;          // the search's answer on the first application's session
};

void PrintTo(const RemovalCase& c, std::ostream* out)
{
    *out << c.name;
}

class CardPulledWhileReadingTest : public CardReadingTest,
                                   public ::testing::WithParamInterface<RemovalCase>
{
};

TEST_P(CardPulledWhileReadingTest, TellsTheSearchFailedAndLeavesTheWindowNotConnected)
{
    // The module's section is placed ahead of the reader's, and the whole text replaces the state
    // loaded in SetUp.
    LoadSimState(std::string("[module]\nremoved_sessions = ") + GetParam().removedSessions + "\n" +
                 ReaderStateText(kReader, HolderCardText()));
    StartWithModuleReady();
    // The card leaves right after the first session is opened on it.
    ASSERT_EQ(sim_remove_card_at_call(0, "C_OpenSession", 1, 1), 0) << sim_last_error();
    const std::string answer = GetParam().answer;

    // Just one box: once the search has failed this way, the signature slot is not tried.
    wxTEST_DIALOG(WindowAccess().ClickConnect(),
                  ExpectError("Error " + answer +
                              " occurred while looking for certificates on the card\nThe card "
                              "could not be read; it may have been taken out. Put the card in the "
                              "reader and press \"Connect to a card reader\" again."));

    const std::vector<std::string> log = CardReadingLines(NewLogMessages());
    // Being the last line, it shows that nothing more was read or reported after the failed
    // search.
    EXPECT_EQ(log.back(), "Error " + answer +
                              " occurred while looking for certificates on "
                              "authentication/ciphering slot");
    EXPECT_EQ(Count(log, "No Authentication or Ciphering certificate found on the card"), 0);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), std::nullopt);
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 0);
    // One session was opened, so one close must be asked for, even when the module has already
    // dropped the session itself.
    EXPECT_EQ(CallCount("C_CloseSession"), 1);
}

INSTANTIATE_TEST_SUITE_P(Modules, CardPulledWhileReadingTest,
                         ::testing::Values(RemovalCase{"sessions closed", "closed",
                                                       "CKR_SESSION_HANDLE_INVALID"},
                                           RemovalCase{"sessions answering device removed",
                                                       "device_removed", "CKR_DEVICE_REMOVED"}));

struct InformationFailure
{
    // The call that is made to fail, also used to name the case in a failure message.
    const char* function;
    // The log line, in two parts around the id of the card's slot.
    const char* logLineBefore;
    const char* logLineAfter;

    // Puts the line together only when the test asks for it, since the table's entries are created
    // before any test has set up its readers. For C_GetTokenInfo the second part is empty and the
    // line ends with the slot id.
    std::string LogLine() const
    {
        return logLineBefore + std::to_string(sim_reader_first_slot(0)) + logLineAfter;
    }
};

void PrintTo(const InformationFailure& c, std::ostream* out)
{
    *out << c.function << " failing";
}

class CardInformationFailureTest : public CardReadingTest,
                                   public ::testing::WithParamInterface<InformationFailure>
{
};

// Both calls come before a session is opened, so either failure must end the connect with nothing
// read and nothing to close.
TEST_P(CardInformationFailureTest, IsShownThenLoggedAndNothingIsRead)
{
    StartWithModuleReady();
    sim_force_result(GetParam().function, 1, CKR_DEVICE_ERROR);

    wxTEST_DIALOG(
        WindowAccess().ClickConnect(),
        ExpectError("Error CKR_DEVICE_ERROR occured while reading card information\nThe card could "
                    "not be read; it may have been taken out. Put the card in the reader and "
                    "press \"Connect to a card reader\" again.",
                    [&] { EXPECT_EQ(Count(NewLogMessages(), GetParam().LogLine()), 0); }));

    EXPECT_EQ(NewLogMessages().back(), GetParam().LogLine());
    // No opening was attempted, so the failure really stopped the connect ahead of the reading.
    EXPECT_EQ(CallCount("C_OpenSession"), 0);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CardInformationFailureTest,
    ::testing::Values(InformationFailure{"C_GetSlotInfo",
                                         "Error CKR_DEVICE_ERROR occured while reading slot ",
                                         " information"},
                      InformationFailure{
                          "C_GetTokenInfo",
                          "Error CKR_DEVICE_ERROR occured while reading token information on slot ",
                          ""}));

} // namespace
