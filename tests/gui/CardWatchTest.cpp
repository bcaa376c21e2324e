// The window follows the card reader: the card in the reader at start shown without a click,
// taken out, put back, swapped for another holder's card, several cards, other readers'
// events, the watch waiting under a dialog, the PIN operations' look before their dialog,
// and the setting that turns it all off. The tests stop the watch's clock and make each look
// themselves, but for the one that shows the clock at work.

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/utils.h>

#include "CardReadingLog.h"
#include "CaseName.h"
#include "DialogInput.h"
#include "HolderCertificates.h"
#include "MainWindowAccess.h"
#include "PinFlowFixture.h"
#include "TimeLimits.h"
#include "card/ModulePath.h"
#include "card/ReaderWatch.h"
#include "gui/KelvaneFrame.h"
#include "gui/MyChangePinDlg.h"
#include "gui/MyChangePinPadDlg.h"
#include "gui/MyKelvaneAboutDlg.h"
#include "sim-middleware/personalisation/CertificateFactory.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

// OtherReaderWith writes this name into the simulated state and the tests look for it in the log,
// so both take it from here.
const char kOtherReaderName[] = "Norvik Desk Reader 01 00";
const std::string kSeveralCards = "There are several cards inserted.\nEither leave only one card "
                                  "or choose the reader to use from the \"Settings\" menu";
const std::string kTakenOut =
    std::string("The card was taken out of the reader \"") + kReaderName + "\"";

// A second holder's card, with a surname and a personal number of its own.
std::string SecondHolderCardText()
{
    using personalisation::Purpose;
    // Every certificate gets the same holder and a single purpose, so the three made below differ
    // by the purpose asked for.
    const auto certificate = [](Purpose purpose) {
        personalisation::CertificateRequest wanted;
        wanted.givenName = "Anna";
        wanted.surname = "Ozola";
        wanted.commonName = "Anna Ozola";
        wanted.serialNumber = "PNOLV-070591-20222";
        wanted.purposes = {purpose};
        return personalisation::MakeCertificate(wanted);
    };
    // Two certificates go with the authentication token and one with the signature token, which is
    // what the "Parsing 2" and "Parsing 1" lines of ReadingLines count. The labels carry the
    // surname that ReadingLines("Ozola") expects.
    return CardStateText({"Ozola (Authentication PIN)",
                          {certificate(Purpose::SslClient), certificate(Purpose::SmimeEncryption)}},
                         {"Ozola (Signature PIN)", {certificate(Purpose::SmimeSigning)}});
}

std::string OtherReaderWith(const std::string& cardText)
{
    // An empty card text leaves a reader with nothing in it. The section is appended after the
    // first reader's, which is why the tests reach this reader as number 1 in the sim calls.
    return std::string("[reader]\nname = ") + kOtherReaderName + "\n" + cardText;
}

// What card reading logs for a holder's card in the first reader, as Connect reads it.
Lines ReadingLines(const std::string& surname)
{
    // The tests compare this list whole and in order, so a log line added, dropped or moved in
    // card reading has to be changed here too. The surname appears in the two token labels and
    // nowhere else.
    return {"Reading the content of a smart card",
            std::string("Reading content of the card on reader \"") + kReaderName + "\"",
            "Token Label = " + surname + " (Authentication PIN)",
            "Looking for Authentication/Ciphering certificate(s)",
            "Parsing 2 certificates found on authentication/ciphering slot.",
            "Parsing OK",
            "Looking for Signature certificate",
            "Token Label = " + surname + " (Signature PIN)",
            "Parsing 1 certificates found on signature slot.",
            "Parsing OK"};
}

Lines Joined(Lines first, const Lines& then)
{
    // The first list is taken by value, so the caller's own stays as it was.
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The calls of one look with nothing changed, on a state of two-slot readers.
Lines QuietLookCalls(int readers)
{
    // The single C_WaitForSlotEvent is the one that finds no event and ends the drain; each
    // waiting event would add one more. For two readers the list is 2 + 1 + 2 * 2 = 7 calls, and
    // none of them opens a session or asks for a token.
    Lines calls{"C_GetSlotList", "C_GetSlotList", "C_WaitForSlotEvent"};
    calls.insert(calls.end(), static_cast<std::size_t>(2 * readers), "C_GetSlotInfo");
    return calls;
}

// A test changes the simulated readers, makes a look, then checks three things: the window, the
// log since MarkLog and the journal of PKCS#11 calls. With the clock stopped no look comes
// between, so whole journals can be compared.
class CardWatchTest : public PinFlowTest
{
protected:
    // Kelvane started on the state with the watch on, the start's own boxes expected, then
    // the clock stopped, the journal emptied and the log marked.
    void StartFollowing(const std::string& state, const std::vector<Expectation>& startDialogs = {})
    {
        // The state and the watch's setting come before the start, because the start already looks
        // at the readers. A test that needs its own settings file writes it before calling this
        // helper.
        LoadSimState(state);
        FollowTheCardReader();
        bool started = false;
        // The result leaves the lambda through a flag because the ASSERT has to stand in the
        // helper itself, where its return ends the helper and not just the lambda.
        WithDialogs([&] { started = StartKelvane(); }, startDialogs);
        ASSERT_TRUE(started);
        ASSERT_TRUE(Window().Following());
        Window().StopTheWatchClock();
        // Clearing the journal and marking the log come last, so the start's own calls and lines
        // don't count in what the test compares.
        sim_journal_clear();
        MarkLog();
    }

    // One look, with exactly those boxes expected.
    void Look(const std::vector<Expectation>& dialogs = {})
    {
        // The default empty list means the look must pass without any box, so a plain Look() is a
        // check in itself.
        WithDialogs([] { MainWindowTestAccess().LookAtTheReaders(); }, dialogs);
    }

    // The holder's data on every page, field by field (empty fields included).
    Lines ShownFields()
    {
        // Fields without text are left out, so an empty result means that nothing is shown on any
        // of the three pages.
        Lines shown;
        for (CertificatePage page : {CertificatePage::Authentication, CertificatePage::Signature,
                                     CertificatePage::Ciphering})
            for (wxTextCtrl* field : Window().Page(page).fields)
                if (!field->GetValue().empty())
                    shown.push_back(field->GetValue().utf8_string());
        return shown;
    }
    std::string ShownFirstName()
    {
        // The first field of the authentication page holds the given name: "Dārta" for the usual
        // holder's card, "Anna" for the second one. That is enough to tell whose card is on
        // screen.
        return Window().Page(CertificatePage::Authentication).fields[0]->GetValue().utf8_string();
    }

    void ExpectShownAndConnected(const std::string& firstName)
    {
        // The connection, the data, the status bar and the chosen notebook page are checked
        // together, since a look must change all of them. Page 1 is in front while a card is shown
        // and page 0 when none is.
        EXPECT_EQ(Window().ConnectedSlot(), sim_reader_first_slot(kReader));
        EXPECT_EQ(ShownFirstName(), firstName);
        EXPECT_EQ(Window().StatusText(),
                  wxString::FromUTF8("Connected to \"") + kReaderName + "\"");
        EXPECT_EQ(Window().MainNotebook()->GetSelection(), 1);
    }

    void ExpectNotConnectedAndEmpty()
    {
        // The slot being let go is not enough: the holder's data must leave the fields as well,
        // and the window must go back to its first page.
        EXPECT_EQ(Window().ConnectedSlot(), std::nullopt);
        EXPECT_EQ(ShownFields(), Lines{}) << "holder data of a card that is gone stays on screen";
        EXPECT_EQ(Window().StatusText(), "Not connected");
        EXPECT_EQ(Window().MainNotebook()->GetSelection(), 0);
    }

    static MainWindowTestAccess Window() { return MainWindowTestAccess(); }
};

TEST_F(CardWatchTest, TheCardInTheReaderAtStartIsShownWithoutAClick)
{
    // StartFollowing is not used here because it marks the log after the start, and the lines
    // logged during the start are what this test reads.
    LoadSimState(ReaderStateText(kReaderName, HolderCardText()));
    FollowTheCardReader();
    ASSERT_TRUE(StartKelvane());

    ExpectShownAndConnected("Dārta");
    const Lines log = LogMessages();
    const auto started = std::find(log.begin(), log.end(), "PKCS#11 initialization OK");
    // This must stop the test when the line is missing, because started + 1 below would then go
    // past the end of the log.
    ASSERT_NE(started, log.end()) << "the module was not made ready at start";
    // Comparing from just after the initialisation line shows that the card was read during the
    // start, with the same lines as a reading asked for by hand.
    EXPECT_EQ(CardReadingLines(Lines(started + 1, log.end())), ReadingLines("Smilškalne"));
    EXPECT_TRUE(Window().MenuItemChecked(ID_MENU_FOLLOW_CARD_READER));
}

TEST_F(CardWatchTest, AQuietLookSendsTheCardNothingAndAsksNoToken)
{
    // The second reader is empty but its slots are still asked about, so the whole looks below are
    // counted for two readers.
    StartFollowing(ReaderStateText(kReaderName, HolderCardText()) + OtherReaderWith(std::string()));

    // The look after the start's reading is whole; the looks after it that find no event
    // only drain, until the watch's next whole look.
    for (int look = 0; look <= ReaderWatch::kWholeLookEvery; ++look)
        Look();

    // The loop makes kWholeLookEvery + 1 looks: a whole one, kWholeLookEvery - 1 that only drain,
    // and a whole one again. Were the constant 4, that would be 5 looks and 7 + 3 + 7 = 17 calls.
    Lines expected = QuietLookCalls(2);
    expected.insert(expected.end(), ReaderWatch::kWholeLookEvery - 1, "C_WaitForSlotEvent");
    expected = Joined(expected, QuietLookCalls(2));
    EXPECT_EQ(JournalFunctions(), expected);
    EXPECT_EQ(NewLogMessages(), Lines{});
}

TEST_F(CardWatchTest, TakenOutClearsTheWindowAtOnceAndPutBackShowsItAgain)
{
    StartFollowing(ReaderStateText(kReaderName, HolderCardText()));

    // The sim calls return 0 when they succeed. A failure stops the test here with the simulator's
    // own message, before a look at an unchanged reader can give a misleading result.
    ASSERT_EQ(sim_remove_card(kReader), 0) << sim_last_error();
    Look();
    ExpectNotConnectedAndEmpty();
    // The whole log is compared, so letting the card go must write this one line and nothing else.
    EXPECT_EQ(NewLogMessages(), Lines{kTakenOut});
    // Nothing more is said while the reader stays empty.
    MarkLog();
    Look();
    EXPECT_EQ(NewLogMessages(), Lines{});

    // The card goes in after a look that saw the reader empty, so it is read as a new card,
    // without the "Another card was put in" line that a swap between two looks gives.
    ASSERT_EQ(sim_insert_card(kReader, HolderCardText().c_str()), 0) << sim_last_error();
    Look();
    ExpectShownAndConnected("Dārta");
    EXPECT_EQ(CardReadingLines(NewLogMessages()), ReadingLines("Smilškalne"));
}

TEST_F(CardWatchTest, AnotherHoldersCardInItsPlaceIsReadInItsPlace)
{
    StartFollowing(ReaderStateText(kReaderName, HolderCardText()));

    // Out and in between two looks: only the slot's events tell.
    ASSERT_EQ(sim_remove_card(kReader), 0) << sim_last_error();
    // Both looks find a card in the slot, so a watch that compared presence alone would keep
    // showing the first holder's data.
    ASSERT_EQ(sim_insert_card(kReader, SecondHolderCardText().c_str()), 0) << sim_last_error();
    Look();

    ExpectShownAndConnected("Anna");
    // The personal number on the signature page shows that the other pages were filled anew too,
    // not just the one ShownFirstName reads.
    EXPECT_EQ(Window().Page(CertificatePage::Signature).fields[2]->GetValue(),
              "PNOLV-070591-20222");
    // The swap is logged before the new card is read, and no "taken out" line appears, as no look
    // saw the reader empty.
    EXPECT_EQ(CardReadingLines(NewLogMessages()),
              Joined({std::string("Another card was put in the reader \"") + kReaderName + "\""},
                     ReadingLines("Ozola")));
}

TEST_F(CardWatchTest, TheSameCardTakenOutAndPutBackBetweenTwoLooksIsReadAfresh)
{
    StartFollowing(ReaderStateText(kReaderName, HolderCardText()));

    ASSERT_EQ(sim_remove_card(kReader), 0) << sim_last_error();
    ASSERT_EQ(sim_insert_card(kReader, HolderCardText().c_str()), 0) << sim_last_error();
    Look();

    ExpectShownAndConnected("Dārta");
    // The events don't tell whose card came back, so the log says "Another card" even for the same
    // one. Reading it again is the price of not leaving a stranger's data on screen.
    EXPECT_EQ(CardReadingLines(NewLogMessages()),
              Joined({std::string("Another card was put in the reader \"") + kReaderName + "\""},
                     ReadingLines("Smilškalne")));
}

TEST_F(CardWatchTest, EventsOfAnotherReaderLeaveTheCardShown)
{
    StartFollowing(ReaderStateText(kReaderName, HolderCardText()) + OtherReaderWith(std::string()));

    // A card put in and taken out of the other reader between two looks.
    ASSERT_EQ(sim_insert_card(1, SecondHolderCardText().c_str()), 0) << sim_last_error();
    ASSERT_EQ(sim_remove_card(1), 0) << sim_last_error();
    Look();

    ExpectShownAndConnected("Dārta");
    EXPECT_EQ(NewLogMessages(), Lines{});
    // The look drained the four events and read no card.
    Lines expected{"C_GetSlotList", "C_GetSlotList"};
    // One card in and out of a two-slot reader gives 2 * 2 = 4 events, and a fifth call finds none
    // left. With two slot list calls and four C_GetSlotInfo the look makes 11 calls, and any call
    // to the card would break the comparison.
    expected.insert(expected.end(), 5, "C_WaitForSlotEvent");
    expected.insert(expected.end(), 4, "C_GetSlotInfo");
    EXPECT_EQ(JournalFunctions(), expected);
}

TEST_F(CardWatchTest, ASecondCardInAnotherReaderIsToldOnceForEachTimeItIsPutIn)
{
    StartFollowing(ReaderStateText(kReaderName, HolderCardText()) + OtherReaderWith(std::string()));
    // The line says that the shown card stays, which ExpectShownAndConnected then confirms in the
    // window.
    const Lines secondCardLine{std::string("Another card was put in the reader \"") +
                               kOtherReaderName + "\"; the card shown stays"};

    ASSERT_EQ(sim_insert_card(1, SecondHolderCardText().c_str()), 0) << sim_last_error();
    Look({Expect(ExpectWarning(kSeveralCards))});
    // These two looks expect no box, and the log below must hold the line once for all three
    // looks.
    Look();
    Look();
    EXPECT_EQ(NewLogMessages(), secondCardLine);
    ExpectShownAndConnected("Dārta");

    // Taken out and put in again: a new situation, told again.
    MarkLog();
    ASSERT_EQ(sim_remove_card(1), 0) << sim_last_error();
    // This look sees the second card gone and says nothing. It lets the watch forget what it has
    // told, so that the next insertion counts as new.
    Look();
    ASSERT_EQ(sim_insert_card(1, SecondHolderCardText().c_str()), 0) << sim_last_error();
    Look({Expect(ExpectWarning(kSeveralCards))});
    EXPECT_EQ(NewLogMessages(), secondCardLine);
}

TEST_F(CardWatchTest, SeveralCardsAtStartAreToldOnceAndTheOneLeftIsRead)
{
    StartFollowing(ReaderStateText(kReaderName, HolderCardText()) +
                       OtherReaderWith(SecondHolderCardText()),
                   {Expect(ExpectWarning(kSeveralCards))});
    // With a card in each reader none is chosen: the window stays unconnected until one card is
    // left or the user picks a reader.
    EXPECT_EQ(Window().ConnectedSlot(), std::nullopt);
    Look();
    EXPECT_EQ(NewLogMessages(), Lines{});

    // The card that stays has no event of its own. It is read because it is now the one card left,
    // so the watch has to weigh all the readers and not just the slot that changed.
    ASSERT_EQ(sim_remove_card(1), 0) << sim_last_error();
    Look();
    ExpectShownAndConnected("Dārta");
    EXPECT_EQ(CardReadingLines(NewLogMessages()), ReadingLines("Smilškalne"));
}

TEST_F(CardWatchTest, ACardThatCannotBeReadIsToldOnceNotAtEveryLook)
{
    StartFollowing(ReaderStateText(kReaderName, std::string()));

    // A card without a single certificate.
    ASSERT_EQ(sim_insert_card(kReader, CardStateText({"Empty (Authentication PIN)", {}},
                                                     {"Empty (Signature PIN)", {}})
                                           .c_str()),
              0)
        << sim_last_error();
    Look({Expect(ExpectWarning("No Authentication or Ciphering certificate found on the card")),
          Expect(ExpectWarning("No Signature certificate found on the card"))});
    EXPECT_EQ(Window().ConnectedSlot(), std::nullopt);
    MarkLog();
    // The card is still in the reader and still not connected, which is just when a watch could
    // try again at each look. Neither a box nor a log line may come.
    Look();
    Look();
    EXPECT_EQ(NewLogMessages(), Lines{});
}

TEST_F(CardWatchTest, TheWatchWaitsUnderADialogAndLooksAgainWhenItCloses)
{
    StartFollowing(ReaderStateText(kReaderName, HolderCardText()));

    wxTEST_DIALOG(Window().ChooseMenu(wxID_ABOUT),
                  RunModal<MyKelvaneAboutDlg>().Then([&](MyKelvaneAboutDlg& dialog) {
                      // The card goes while the dialog is open, and the look is asked for by hand
                      // since the clock is stopped. It must give way before its first PKCS#11
                      // call, leaving the journal empty and the window connected.
                      ASSERT_EQ(sim_remove_card(kReader), 0) << sim_last_error();
                      Window().LookAtTheReaders();
                      EXPECT_EQ(JournalFunctions(), Lines{}) << "the watch looked under a dialog";
                      EXPECT_EQ(Window().ConnectedSlot(), sim_reader_first_slot(kReader));
                      PressButton(*StandardButton(dialog, wxID_OK));
                  }));
    // The test asks for no further look. Closing the dialog brings the one that was held back, and
    // it runs while these events are processed.
    ProcessEvents();

    ExpectNotConnectedAndEmpty();
    EXPECT_EQ(NewLogMessages(), Lines{kTakenOut});
}

TEST_F(CardWatchTest, TheWatchWaitsUnderAKeypadOperation)
{
    StartFollowing(ReaderStateText(kReaderName, HolderCardText(), true) +
                   OtherReaderWith(std::string()));
    HoldKeypad();
    QueueKeypad(Operation::Change, kPin1, "4321");

    WithDialogs(
        [&] {
            Start(Operation::Change, false);
            // The events are processed inside WithDialogs because the held-back look shows its
            // warning then, and that box must fall within the expected list.
            ProcessEvents();
        },
        {OnReaderKeypad(Operation::Change, nullptr,
                        [] {
                            EXPECT_EQ(sim_insert_card(1, SecondHolderCardText().c_str()), 0);
                            // The count is compared before and after, not with zero, because the
                            // operation makes a look of its own before its dialog opens.
                            const int before = CallCount("C_GetSlotList");
                            MainWindowTestAccess().LookAtTheReaders();
                            EXPECT_EQ(CallCount("C_GetSlotList"), before)
                                << "the watch looked under the keypad dialog";
                        }),
         Expect(ExpectInformation("PIN1 has been changed successfully")),
         // Once the operation is over, the look the dialogs held back finds the card.
         Expect(ExpectWarning(kSeveralCards))});
    ExpectShownAndConnected("Dārta");
}

// The settings choose the language the window starts in; the box and caption are the UTF-8 texts
// expected in it.
struct ChangedCardCase
{
    const char* name;
    const char* settings;
    const char* box;
    const char* caption;
};

// GoogleTest finds this overload by the type of the parameter and prints the case's name in its
// messages; otherwise it would print the bytes of the struct.
void PrintTo(const ChangedCardCase& c, std::ostream* out)
{
    *out << c.name;
}

class CardChangedBeforeAPinDialogTest : public CardWatchTest,
                                        public ::testing::WithParamInterface<ChangedCardCase>
{
};

TEST_P(CardChangedBeforeAPinDialogTest, SaysSoAndShowsTheNewCardWithoutTheDialog)
{
    const ChangedCardCase& c = GetParam();
    // The language is read at the start, so the file has to be there before StartFollowing.
    WriteSettingsFile(c.settings);
    StartFollowing(ReaderStateText(kReaderName, HolderCardText()));
    // The cards are swapped and no Look() follows, so the window still shows the first holder when
    // the operation is asked for. The operation's own look has to find the change.
    ASSERT_EQ(sim_remove_card(kReader), 0) << sim_last_error();
    ASSERT_EQ(sim_insert_card(kReader, SecondHolderCardText().c_str()), 0) << sim_last_error();

    // The warning is the one box allowed; a PIN dialog opening after it would be unexpected and
    // fail the test.
    WithDialogs([&] { Start(Operation::Change, false); },
                {Expect(ExpectMessageBox(wxString::FromUTF8(c.box), wxString::FromUTF8(c.caption),
                                         wxICON_EXCLAMATION))});

    EXPECT_EQ(ShownFirstName(), "Anna");
    EXPECT_EQ(Window().ConnectedSlot(), sim_reader_first_slot(kReader));
    const Lines journal = JournalFunctions();
    // Neither call may be in the journal: a PIN typed for the first holder must not reach the
    // second holder's card.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "C_Login"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "C_SetPIN"), 0);
    const Lines log = CardReadingLines(NewLogMessages());
    ASSERT_FALSE(log.empty());
    // This line comes last, after those of reading the new card, so the window is already up to
    // date when the refusal is logged.
    EXPECT_EQ(log.back(), "The card was changed before the PIN operation, which did not start");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, CardChangedBeforeAPinDialogTest,
    ::testing::Values(
        ChangedCardCase{"English", "[Languages]\nSelected=60\n",
                        "The card was changed. Kelvane now shows the card in the reader.",
                        "Warning"},
        ChangedCardCase{"Latvian", "[Languages]\nSelected=127\n",
                        "Karte tika nomainīta. Kelvane tagad rāda lasītājā ievietoto karti.",
                        "Brīdinājums"}),
    NameOfCase());

// A check would spend a try of another holder's PIN: it does not start either.
TEST_F(CardWatchTest, ACheckOnACardChangedSinceItWasShownDoesNotStart)
{
    StartFollowing(ReaderStateText(kReaderName, HolderCardText()));
    ASSERT_EQ(sim_remove_card(kReader), 0) << sim_last_error();
    ASSERT_EQ(sim_insert_card(kReader, SecondHolderCardText().c_str()), 0) << sim_last_error();

    // Change and check go through the same look before they begin, and both are refused with the
    // same warning.
    WithDialogs(
        [&] { Start(Operation::Check, false); },
        {Expect(ExpectWarning("The card was changed. Kelvane now shows the card in the reader."))});

    EXPECT_EQ(ShownFirstName(), "Anna");
    const Lines journal = JournalFunctions();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "C_Login"), 0);
    const Lines log = CardReadingLines(NewLogMessages());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "The card was changed before the PIN operation, which did not start");
}

struct WordingCase
{
    const char* name;
    const char* settings;
    const char* label;
    const char* help;
};

void PrintTo(const WordingCase& c, std::ostream* out)
{
    *out << c.name;
}

class FollowTheCardReaderWordingTest : public CardWatchTest,
                                       public ::testing::WithParamInterface<WordingCase>
{
};

TEST_P(FollowTheCardReaderWordingTest, IsACheckItemOfTheSettingsMenuOnUntilTurnedOff)
{
    const WordingCase& c = GetParam();
    WriteSettingsFile(c.settings);
    // An empty reader keeps the start free of boxes and readings, so the menu item is all there is
    // to look at.
    StartFollowing(ReaderStateText(kReaderName, std::string()));

    const wxMenuItem* item =
        CurrentMainWindow()->GetMenuBar()->FindItem(ID_MENU_FOLLOW_CARD_READER);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetKind(), wxITEM_CHECK);
    // GetItemLabel keeps the "&" that marks the access key, so the expected labels include it and
    // a lost or moved key shows up here.
    EXPECT_EQ(item->GetItemLabel().utf8_string(), c.label);
    EXPECT_EQ(item->GetHelp().utf8_string(), c.help);
    EXPECT_TRUE(Window().MenuItemChecked(ID_MENU_FOLLOW_CARD_READER));
    // Kelvane is closed first so that whatever it stores on exit is in the file. The item is on by
    // default, and a default must not be written as if the user had chosen it.
    ExitKelvane();
    EXPECT_EQ(ReadSettingsFile().find("FollowCardReader"), std::string::npos)
        << "a choice nobody made was stored";
}

INSTANTIATE_TEST_SUITE_P(
    Languages, FollowTheCardReaderWordingTest,
    ::testing::Values(
        WordingCase{"English", "[Languages]\nSelected=60\n", "&Follow the card reader",
                    "Show the card as soon as it is put in the reader, and clear the window when "
                    "it is taken out"},
        WordingCase{"Latvian", "[Languages]\nSelected=127\n", "&Sekot karšu lasītājam",
                    "Rādīt karti, tiklīdz tā ievietota lasītājā, un notīrīt logu, kad tā ir "
                    "izņemta"}),
    NameOfCase());

TEST_F(CardWatchTest, TheSameCardStillInTheReaderOpensThePinDialog)
{
    StartFollowing(ReaderStateText(kReaderName, HolderCardText()));

    WithDialogs([&] { Start(Operation::Change, false); },
                {CancelKeyboardDialog(Operation::Change)});

    // For one reader a quiet look is 2 + 1 + 2 = 5 calls, and these must open the journal: the
    // look comes before anything the operation does.
    const Lines journal = JournalFunctions();
    EXPECT_EQ(Lines(journal.begin(), journal.begin() + 5), QuietLookCalls(1));
    // The look found the same card and logged nothing, so the first new line is the operation's
    // own.
    EXPECT_EQ(NewLogMessages().front(), "Change of PIN1 requested");
}

// The arrange member is a plain function pointer, so its lambdas can't capture and are handed the
// running test instead.
struct ModuleFailureCase
{
    const char* name;
    void (*arrange)(CardWatchTest& test);
    // What the start logs after its own lines; the connect's box and one line it logs.
    Lines startLines;
    std::string box;
    std::string connectLine;
};

void PrintTo(const ModuleFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// The using declaration makes the inherited helper public here, because the lambda that calls it
// stands outside the class.
class ModuleFailureAtStartTest : public CardWatchTest,
                                 public ::testing::WithParamInterface<ModuleFailureCase>
{
public:
    using CardWatchTest::RemoveModuleFile;
};

TEST_P(ModuleFailureAtStartTest, SaysNothingThenIsToldAtTheConnectAsWithoutTheWatch)
{
    const ModuleFailureCase& c = GetParam();
    LoadSimState(ReaderStateText(kReaderName, HolderCardText()));
    // The failure is set up before the start, which is the first to meet it.
    c.arrange(*this);
    FollowTheCardReader();
    // No box at the start: an unexpected one fails the test.
    ASSERT_TRUE(StartKelvane());
    const Lines log = LogMessages();
    // This is the last of the lines a start logs in either case; what follows it comes from the
    // watch's attempt to make the module ready. The spelling is the one Kelvane logs.
    const auto reader = std::find(log.begin(), log.end(), "No Prefered Reader");
    ASSERT_NE(reader, log.end());
    EXPECT_EQ(Lines(reader + 1, log.end()), c.startLines);
    MarkLog();

    // The start kept quiet because nobody had asked for anything. The click is a request, so now
    // the failure is told in a box.
    WithDialogs([] { MainWindowTestAccess().ClickConnect(); }, {Expect(ExpectError(c.box))});

    const Lines connect = NewLogMessages();
    EXPECT_NE(std::find(connect.begin(), connect.end(), c.connectLine), connect.end());
    EXPECT_EQ(Window().ConnectedSlot(), std::nullopt);
    // A watch without a working module has nothing to look at, so it stays off until a connect
    // succeeds, although the setting is still on.
    EXPECT_FALSE(Window().Following());

    // The module put right, the next connect reads the card and the watch starts with it.
    UseSimulatedMiddleware();
    Window().ClickConnect();
    ExpectShownAndConnected("Dārta");
    EXPECT_TRUE(Window().Following());
}

const std::string kModulePath = kPkcs11ModulePath;

INSTANTIATE_TEST_SUITE_P(
    Failures, ModuleFailureAtStartTest,
    ::testing::Values(
        ModuleFailureCase{
            "NoModuleFile",
            [](CardWatchTest& test) {
                // The cast holds because the tests of this suite pass themselves to arrange, and
                // their class derives from ModuleFailureAtStartTest.
                static_cast<ModuleFailureAtStartTest&>(test).RemoveModuleFile();
            },
            {},
            "The PKCS#11 module couldn't be loaded. Please check your installation.\nError No "
            "such file or directory",
            "Failed to load " + kModulePath + ". Error \"No such file or directory\""},
        ModuleFailureCase{"InitialisationFailing",
                          [](CardWatchTest&) {
                              // The failure is forced twice because the start and the click on
                              // connect must each meet it; with a single one the connect would go
                              // through.
                              sim_force_result("C_Initialize", 1, CKR_GENERAL_ERROR);
                              sim_force_result("C_Initialize", 2, CKR_GENERAL_ERROR);
                          },
                          {kModulePath + " loaded OK", "CCryptoki object created successfully"},
                          "Error CKR_GENERAL_ERROR occured while initilizing the PKCS#11 module.",
                          "Error CKR_GENERAL_ERROR occured while initilizing the PKCS#11 module."}),
    NameOfCase());

TEST_F(CardWatchTest, TheClockLooksByItself)
{
    // StartFollowing would stop the clock, so the start is written out here.
    LoadSimState(ReaderStateText(kReaderName, HolderCardText()));
    FollowTheCardReader();
    ASSERT_TRUE(StartKelvane());
    ASSERT_NE(Window().ConnectedSlot(), std::nullopt);
    MarkLog();

    ASSERT_EQ(sim_remove_card(kReader), 0) << sim_last_error();
    // The main loop runs until the window lets the card go: the clock's next tick, within half
    // a second. The limit only ends a watch that never looks.
    const auto limit = std::chrono::steady_clock::now() + TimeLimit(std::chrono::seconds(10));
    // The clock's ticks are handled in ProcessEvents, so sleeping alone would never let the window
    // look. If the limit ends the loop, the checks below fail because the card is still shown.
    while (Window().ConnectedSlot() && std::chrono::steady_clock::now() < limit) {
        wxMilliSleep(10);
        ProcessEvents();
    }
    ExpectNotConnectedAndEmpty();
    EXPECT_EQ(NewLogMessages(), Lines{kTakenOut});
}

TEST_F(CardWatchTest, TurnedOffItMakesNoCallAndIsStored)
{
    LoadSimState(ReaderStateText(kReaderName, HolderCardText()));
    // The setting is stored as off before the start, so not even the start's own look may take
    // place.
    WriteSettingsFile("FollowCardReader=0\n");
    FollowTheCardReader();
    ASSERT_TRUE(StartKelvane());

    EXPECT_FALSE(Window().Following());
    EXPECT_FALSE(Window().MenuItemChecked(ID_MENU_FOLLOW_CARD_READER));
    // An empty journal means that not even C_Initialize was called, although a card is in the
    // reader.
    EXPECT_EQ(JournalFunctions(), Lines{}) << "the module was called with the watch off";
    EXPECT_EQ(Window().ConnectedSlot(), std::nullopt);

    // Turned on from the menu: the card is shown at once, and the choice is kept.
    MarkLog();
    Window().ToggleMenuItem(ID_MENU_FOLLOW_CARD_READER);
    // The clock is stopped only after the toggle, as turning the watch on sets it going. The card
    // shown below therefore comes from the toggle's own look, not from one the test asks for.
    Window().StopTheWatchClock();
    EXPECT_TRUE(Window().Following());
    ExpectShownAndConnected("Dārta");
    EXPECT_EQ(NewLogMessages().front(), "Follow the card reader = on");

    // And off again: no look, whatever the reader does.
    Window().ToggleMenuItem(ID_MENU_FOLLOW_CARD_READER);
    // The journal still holds the calls that read the card, so it is emptied before checking that
    // a look makes none.
    sim_journal_clear();
    ASSERT_EQ(sim_remove_card(kReader), 0) << sim_last_error();
    Window().LookAtTheReaders();
    EXPECT_EQ(JournalFunctions(), Lines{});
    // With the watch off the window goes on showing the card that was taken out, as nothing tells
    // it of the change.
    EXPECT_EQ(Window().ConnectedSlot(), sim_reader_first_slot(kReader));
    ExitKelvane();
    // Unlike the untouched default, a choice made from the menu must be in the file after the
    // exit.
    EXPECT_NE(ReadSettingsFile().find("FollowCardReader=0\n"), std::string::npos)
        << ReadSettingsFile();
}

} // namespace
} // namespace pin_flow
