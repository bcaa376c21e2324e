// Settings > Card Reader: the readers offered, the one selected at opening, what OK and Cancel
// keep, the next start, and the next connect through the chosen reader.

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/stattext.h>

#include "CaseName.h"
#include "DesignedSize.h"
#include "DialogInput.h"
#include "DialogTesting.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "RealModalLoop.h"
#include "gui/KelvaneFrame.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/MyReaderSelectionDlg.h"

namespace {

// The entry that stands for an empty setting: OK on it logs "No prefered reader selected" and
// stores the key with no value. Tests compare it byte for byte, so its spelling must match the
// dialog's.
const std::string kNoReader = "{No Prefered Reader}";
const std::string kReaderA = "Kestrava Duo Reader 00 00";
const std::string kReaderB = "Norvik Desk Reader 01 00";
const std::string kReaderC = "Tallo Mono Reader 02 00";
const std::string kReaderD = "Vessel Triple Reader 03 00";

// A reader of the simulated middleware, with the holder's card or empty, and its own lines
// (slot count).
std::string Reader(const std::string& name, bool withCard, const std::string& lines = "")
{
    // `lines` holds keys of the [reader] section, so it goes before the card's text and must end
    // in its own newline. Tests join several results with + to attach several readers, and
    // sim_reader_first_slot then counts them from 0 in that order.
    return "[reader]\nname = " + name + "\n" + lines + (withCard ? HolderCardText() : "");
}

wxComboBox* ReaderChoice(wxWindow& dialog)
{
    // Only direct children are looked at, and the first combo box wins. When there is none the
    // test is marked failed and the caller gets null.
    for (wxWindow* child : dialog.GetChildren()) {
        if (auto* choice = dynamic_cast<wxComboBox*>(child))
            return choice;
    }
    ADD_FAILURE() << "the dialog has no list of readers";
    return nullptr;
}

// What the dialog offers when it opens.
struct ReaderChoiceView
{
    // In the order of the list, as the tests compare the whole vector.
    std::vector<std::string> entries;
    // Stays empty when nothing is selected, which differs from kNoReader being selected.
    std::string selected;
};

// Copies the texts out as UTF-8, so that a test can still compare them once the dialog has closed.
ReaderChoiceView Look(wxWindow& dialog)
{
    ReaderChoiceView view;
    wxComboBox* choice = ReaderChoice(dialog);
    if (!choice)
        return view;
    for (unsigned int entry = 0; entry < choice->GetCount(); ++entry)
        view.entries.push_back(choice->GetString(entry).utf8_string());
    // wxNOT_FOUND is no valid index for GetString, so it is sorted out first.
    if (choice->GetSelection() != wxNOT_FOUND)
        view.selected = choice->GetString(choice->GetSelection()).utf8_string();
    return view;
}

// The user picks the entry with this text from the list.
void Choose(wxWindow& dialog, const std::string& entry)
{
    wxComboBox* choice = ReaderChoice(dialog);
    ASSERT_NE(choice, nullptr);
    // The true asks for a match with case. Of two entries with the same text the first is found.
    const int index = choice->FindString(wxString::FromUTF8(entry), true);
    ASSERT_NE(index, wxNOT_FOUND) << "no entry " << entry;
    // wx sends no selection event for SetSelection, so what follows from OK rests on the selection
    // the combo box holds at that moment.
    choice->SetSelection(index);
}

// Takes any window, so that it can be handed to OpenReaderDialog as the whole act of the user, as
// can PressCancel.
void PressOk(wxWindow& dialog)
{
    PressButton(*StandardButton(dialog, wxID_OK));
}

void PressCancel(wxWindow& dialog)
{
    PressButton(*StandardButton(dialog, wxID_CANCEL));
}

// A test calls Start, then OpenReaderDialog one or more times, then looks at the log, and at the
// stored settings last, because reading those ends the program.
class ReaderSelectionTest : public KelvaneAppTest
{
protected:
    // Settings and simulated readers are put in place before the program starts, so that it starts
    // with them. The log is marked last, which keeps the lines of the start out of NewLogMessages.
    void Start(const std::string& state, const std::string& storedReader = "")
    {
        // With no stored reader this writes no settings file at all, rather than one with an empty
        // value.
        if (!storedReader.empty())
            WriteSettingsFile("PreferedReader=" + storedReader + "\n");
        LoadSimState(state);
        ASSERT_TRUE(StartKelvane());
        MarkLog();
    }

    // Opens Settings > Card Reader, notes what the dialog offers, and lets the user act in it.
    ReaderChoiceView OpenReaderDialog(const std::function<void(MyReaderSelectionDlg&)>& act)
    {
        // Filled from inside the modal loop and returned once the dialog has closed. `act` must
        // therefore end the dialog, by a button or another way out.
        ReaderChoiceView view;
        wxTEST_DIALOG(m_window.ChooseMenu(ID_MENU_CARD_READER),
                      RunModal<MyReaderSelectionDlg>().Then([&](MyReaderSelectionDlg& dialog) {
                          // Looked at before the user acts, so the view is that of the opening: a
                          // test that picks kReaderB and then cancels still gets the reader
                          // selected before.
                          view = Look(dialog);
                          act(dialog);
                      }));
        return view;
    }

    // The lines logged since the last mark, without those of the module's start, which the
    // first card operation of a run brings.
    std::vector<std::string> NewLinesAfterModuleStart() const
    {
        const std::vector<std::string> log = NewLogMessages();
        // Everything up to and including this line is dropped. If the module was not started since
        // the mark, the line is missing and the whole log is returned, so nothing unexpected is
        // hidden.
        const auto started = std::find(log.begin(), log.end(), "PKCS#11 initialization OK");
        return started == log.end() ? log : std::vector<std::string>(started + 1, log.end());
    }

    // The settings as the program leaves them at its exit.
    std::string StoredSettingsAfterExit()
    {
        // The file is read only after the exit, so the result is what the next start will find. A
        // test that goes on must call StartKelvane again.
        ExitKelvane();
        return ReadSettingsFile();
    }

    MainWindowTestAccess m_window;
};

// The readers attached and what the list offers, with no preferred reader stored.
struct Attached
{
    const char* name;
    std::string state;
    // The whole list in its order, the entry for no reader included.
    std::vector<std::string> entries;
};

// GoogleTest finds this by the type of the parameter and prints the name instead of the bytes of
// the struct.
void PrintTo(const Attached& c, std::ostream* out)
{
    *out << c.name;
}

class ReaderListTest : public ReaderSelectionTest, public ::testing::WithParamInterface<Attached>
{
};

TEST_P(ReaderListTest, OffersEveryReaderOnceAfterNoPreferredReader)
{
    Start(GetParam().state);
    // Drops the calls made by the start, so the journal checked below holds only those that
    // opening the dialog caused.
    sim_journal_clear();

    const ReaderChoiceView view = OpenReaderDialog(PressCancel);

    EXPECT_EQ(view.entries, GetParam().entries);
    EXPECT_EQ(view.selected, kNoReader);
    // Readers with and without a card alike; nothing of a card is read.
    for (const SimCallRecord& call : Journal()) {
        // The flag is C_GetSlotList's tokenPresent: CK_TRUE would leave out the slots without a
        // card, and with them the empty readers.
        if (std::string(call.function) == "C_GetSlotList") {
            EXPECT_EQ(call.flags, static_cast<CK_FLAGS>(CK_FALSE)) << "call " << call.sequence;
        }
    }
    // Reading a card's objects needs a session, so no session means that no card was read.
    EXPECT_EQ(CallCount("C_OpenSession"), 0);
    EXPECT_EQ(NewLinesAfterModuleStart(), std::vector<std::string>{});
}

// A reader has two slots unless its lines say otherwise. The third case thus has 2 + 2 + 1 + 3 = 8
// slots but four readers, which with the entry for none makes five entries.
INSTANTIATE_TEST_SUITE_P(
    Readers, ReaderListTest,
    ::testing::Values(
        Attached{"NoReader", "", {kNoReader}},
        Attached{"TwoSlotsOfOneReaderGiveOneEntry", Reader(kReaderA, true), {kNoReader, kReaderA}},
        Attached{"ReadersWithAndWithoutACard",
                 Reader(kReaderA, false) + Reader(kReaderB, true) +
                     Reader(kReaderC, false, "slots = 1\n") + Reader(kReaderD, true, "slots = 3\n"),
                 {kNoReader, kReaderA, kReaderB, kReaderC, kReaderD}},
        Attached{"TheHotplugPlaceholderIsNoReader",
                 "[hotplug_slot]\n" + Reader(kReaderA, false),
                 {kNoReader, kReaderA}}),
    NameOfCase());

// Answers of the module that shorten the list, set just before the dialog opens. The module's
// start and the event poll make the first two slot list calls; listing the readers makes the
// next two.
struct ListingFailure
{
    const char* name;
    // A plain function pointer, so the lambdas below can capture nothing.
    void (*arrange)();
    std::vector<std::string> entries;
};

void PrintTo(const ListingFailure& c, std::ostream* out)
{
    *out << c.name;
}

class ListingFailureTest : public ReaderSelectionTest,
                           public ::testing::WithParamInterface<ListingFailure>
{
};

// A module that fails while the readers are listed costs entries only: the dialog still opens,
// with no box and no line in the log.
TEST_P(ListingFailureTest, GivesAShorterListAndNoMessage)
{
    Start(Reader(kReaderA, true) + Reader(kReaderB, false));
    GetParam().arrange();

    // A box would be a dialog that no expectation answers.
    const ReaderChoiceView view = OpenReaderDialog(PressCancel);

    EXPECT_EQ(view.entries, GetParam().entries);
    EXPECT_EQ(NewLinesAfterModuleStart(), std::vector<std::string>{});
}

// Listing asks C_GetSlotList first for the count and then for the slots, here calls 3 and 4.
// Either one refused, or answering zero, leaves only the entry for no reader.
INSTANTIATE_TEST_SUITE_P(
    Failures, ListingFailureTest,
    ::testing::Values(
        ListingFailure{"CountRefused",
                       [] { sim_force_result("C_GetSlotList", 3, CKR_GENERAL_ERROR); },
                       {kNoReader}},
        ListingFailure{"CountZero", [] { sim_force_count("C_GetSlotList", 3, 0); }, {kNoReader}},
        ListingFailure{"ListRefused",
                       [] { sim_force_result("C_GetSlotList", 4, CKR_DEVICE_ERROR); },
                       {kNoReader}},
        ListingFailure{
            "ListShorterThanTheCount", [] { sim_force_count("C_GetSlotList", 4, 0); }, {kNoReader}},
        // Both slots of the second reader cannot be described; the first reader still shows.
        ListingFailure{"SlotInfoRefused",
                       [] {
                           // Two readers of two slots each make four calls: 1 and 2 describe
                           // kReaderA, 3 and 4 kReaderB. Both of the latter must fail, as one
                           // described slot would be enough to name the reader.
                           sim_force_result("C_GetSlotInfo", 3, CKR_DEVICE_ERROR);
                           sim_force_result("C_GetSlotInfo", 4, CKR_DEVICE_ERROR);
                       },
                       {kNoReader, kReaderA}}),
    NameOfCase());

TEST_F(ReaderSelectionTest, LooksAsDesignedAndCannotBeResized)
{
    Start(Reader(kReaderA, true));

    OpenReaderDialog([&](MyReaderSelectionDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Please choose your prefered reader to use");
        EXPECT_EQ(dialog.GetParent(), &Window());
        EXPECT_TRUE(dialog.GetIcon().IsOk());
        const wxSize designed(450, 120);
        EXPECT_TRUE(
            HasItsDesignedSizeUnlessTheContentNeedsMore(dialog, {designed, designed, designed}));
        EXPECT_TRUE(dialog.HasFlag(wxCLOSE_BOX));
        EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));

        std::vector<std::string> labels;
        for (wxWindow* child : dialog.GetChildren()) {
            if (auto* label = dynamic_cast<wxStaticText*>(child))
                labels.push_back(label->GetLabel().utf8_string());
        }
        // Exactly one label, its trailing blank included.
        EXPECT_EQ(labels, std::vector<std::string>{"Reader Name : "});
        // Read-only lets the user pick from the list but not type, so a choice is always one of
        // the entries offered.
        EXPECT_TRUE(ReaderChoice(dialog)->HasFlag(wxCB_READONLY));

        for (int id : {wxID_OK, wxID_CANCEL}) {
            const wxButton* button = StandardButton(dialog, id);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->GetBitmap().IsOk()) << "button " << id << " has no picture";
            EXPECT_EQ(button->GetBitmap().GetSize(), wxSize(24, 24)) << "button " << id;
        }
        // GetLabel keeps the ampersand that marks the access key.
        EXPECT_EQ(StandardButton(dialog, wxID_OK)->GetLabel(), "&OK");
        EXPECT_EQ(StandardButton(dialog, wxID_CANCEL)->GetLabel(), "&Cancel");
        PressCancel(dialog);
    });
}

TEST_F(ReaderSelectionTest, AChosenReaderIsLoggedStoredAndSelectedAfterARestart)
{
    Start(Reader(kReaderA, true) + Reader(kReaderB, false));

    OpenReaderDialog([](MyReaderSelectionDlg& dialog) {
        Choose(dialog, kReaderB);
        PressOk(dialog);
    });

    EXPECT_EQ(NewLinesAfterModuleStart(),
              std::vector<std::string>{"New prefered reader = \"" + kReaderB + "\""});
    // The newline in the text searched for makes it the whole value, not just the beginning of a
    // longer one.
    EXPECT_NE(StoredSettingsAfterExit().find("PreferedReader=" + kReaderB + "\n"),
              std::string::npos)
        << ReadSettingsFile();

    // The second start has only the settings file to know the choice from.
    ASSERT_TRUE(StartKelvane());
    EXPECT_EQ(OpenReaderDialog(PressCancel).selected, kReaderB);
}

// Reader names as middleware hands them out, with what a format string, the settings file's
// quoting and escapes, a trim or a narrow encoding would change.
struct ReaderNameCase
{
    const char* name;
    std::string reader;
};

void PrintTo(const ReaderNameCase& c, std::ostream* out)
{
    *out << c.name;
}

// The name in the simulated middleware's state as its bytes, kept as they are.
std::string NamedReader(const std::string& name, bool withCard)
{
    // Each byte becomes two digits, so "Ω", in UTF-8 the bytes CE A9, is written hex:CEA9. The
    // loop takes unsigned char because a negative char would give a negative index into the
    // digits.
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "hex:";
    for (const unsigned char byte : name) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return Reader(hex, withCard);
}

class ReaderNameTest : public ReaderSelectionTest,
                       public ::testing::WithParamInterface<ReaderNameCase>
{
};

TEST_P(ReaderNameTest, IsLoggedStoredOfferedAfterARestartAndConnectedThrough)
{
    const std::string& name = GetParam().reader;
    // Both readers hold a card and the named one comes second, so a connect that ignored the
    // choice would show up as the first reader's slot.
    Start(Reader(kReaderA, true) + NamedReader(name, true));

    OpenReaderDialog([&](MyReaderSelectionDlg& dialog) {
        Choose(dialog, name);
        PressOk(dialog);
    });
    EXPECT_EQ(NewLinesAfterModuleStart(),
              std::vector<std::string>{"New prefered reader = \"" + name + "\""});
    ExitKelvane();

    // Marked before the start, unlike in Start, because the lines of the start itself are checked
    // here. They are taken before the dialog opens and adds its own.
    MarkLog();
    ASSERT_TRUE(StartKelvane());
    const std::vector<std::string> startLines = NewLogMessages();
    // An ASSERT, as the fourth line is indexed next.
    ASSERT_EQ(startLines.size(), 4u);
    EXPECT_EQ(startLines[3], "Prefered reader = \"" + name + "\"");
    EXPECT_EQ(OpenReaderDialog(PressCancel).selected, name);
    // Of the two cards, the one in the chosen reader.
    m_window.ClickConnect();
    EXPECT_EQ(m_window.ConnectedSlot(), sim_reader_first_slot(1));
    EXPECT_EQ(m_window.StatusText().utf8_string(), "Connected to \"" + name + "\"");
}

// The names must come back unchanged: `%s` not formatted, `$HOME` not expanded, leading blanks
// kept. In the last one `\\n` is a backslash and an n, not a line break.
INSTANTIATE_TEST_SUITE_P(
    Names, ReaderNameTest,
    ::testing::Values(ReaderNameCase{"PercentSigns", "Kassa %s %d 100% Reader %n"},
                      ReaderNameCase{"QuotesInside", "Norvik \"Desk\" Reader 'B' 01 00"},
                      ReaderNameCase{"QuoteFirst", "\"Tallo\" Mono Reader 02 00"},
                      ReaderNameCase{"LeadingBlanks", "   Vessel Reader 03 00"},
                      ReaderNameCase{"NonAsciiLetters", "Lasītājs Ērģeļu Ω Čiekurs 04 00"},
                      ReaderNameCase{"BackslashesAndDollar", "C:\\Readers\\n $HOME ${USER} 05"}),
    NameOfCase());

// The missing reader is not offered, so the dialog opens on the entry for none. OK without
// touching the list then stores that entry: the key remains, with an empty value.
TEST_F(ReaderSelectionTest, AStoredReaderNotAttachedIsClearedByOk)
{
    Start(Reader(kReaderA, true), "Gone Reader 09 00");

    const ReaderChoiceView view = OpenReaderDialog(PressOk);

    EXPECT_EQ(view.selected, kNoReader);
    EXPECT_EQ(NewLinesAfterModuleStart(), std::vector<std::string>{"No prefered reader selected"});
    EXPECT_NE(StoredSettingsAfterExit().find("PreferedReader=\n"), std::string::npos)
        << ReadSettingsFile();
}

TEST_F(ReaderSelectionTest, TheLastOfTwoNamesakesIsSelected)
{
    // Two readers of one name, apart: each gets its entry, and the later one is selected.
    Start(Reader(kReaderA, false) + Reader(kReaderB, false) + Reader(kReaderA, false), kReaderA);

    OpenReaderDialog([](MyReaderSelectionDlg& dialog) {
        // The entries are 0 none, 1 kReaderA, 2 kReaderB, 3 kReaderA. The index is checked because
        // the text is the same for 1 and 3.
        EXPECT_EQ(ReaderChoice(dialog)->GetSelection(), 3);
        PressCancel(dialog);
    });
}

// The ways out of the dialog other than OK.
struct WayOut
{
    const char* name;
    // Has to end the dialog, or its modal loop would go on.
    void (*leave)(MyReaderSelectionDlg& dialog);
};

void PrintTo(const WayOut& c, std::ostream* out)
{
    *out << c.name;
}

class LeavingWithoutOkTest : public ReaderSelectionTest,
                             public ::testing::WithParamInterface<WayOut>
{
};

TEST_P(LeavingWithoutOkTest, AfterChangingTheSelectionKeepsEverything)
{
    Start(Reader(kReaderA, true) + Reader(kReaderB, false), kReaderA);

    const ReaderChoiceView view = OpenReaderDialog([](MyReaderSelectionDlg& dialog) {
        Choose(dialog, kReaderB);
        // GetParam is static, so the lambda needs no capture to reach it.
        GetParam().leave(dialog);
    });

    EXPECT_EQ(view.selected, kReaderA);
    EXPECT_EQ(NewLinesAfterModuleStart(), std::vector<std::string>{});
    // Opened again in the same run, to show that the setting in use is unchanged; the file is
    // checked after that, as it takes the program's exit.
    EXPECT_EQ(OpenReaderDialog(PressCancel).selected, kReaderA);
    EXPECT_NE(StoredSettingsAfterExit().find("PreferedReader=" + kReaderA + "\n"),
              std::string::npos)
        << ReadSettingsFile();
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, LeavingWithoutOkTest,
    ::testing::Values(
        WayOut{"Cancel", [](MyReaderSelectionDlg& dialog) { PressCancel(dialog); }},
        WayOut{"Escape", [](MyReaderSelectionDlg& dialog) { PressEscape(*ReaderChoice(dialog)); }},
        // What the window manager's close box asks for.
        WayOut{"CloseBox", [](MyReaderSelectionDlg& dialog) { dialog.Close(); }}),
    NameOfCase());

TEST_F(ReaderSelectionTest, AnotherReaderChosenTakesOverAtTheNextConnect)
{
    Start(Reader(kReaderA, true) + Reader(kReaderB, false));
    m_window.ClickConnect();
    ASSERT_EQ(m_window.ConnectedSlot(), sim_reader_first_slot(0));
    m_window.ChooseTab(0);
    // Inserted only after the first connect, which so had one card to find. From here both readers
    // hold a card, and only the choice can explain the move to the second.
    ASSERT_EQ(sim_insert_card(1, HolderCardText().c_str()), 0) << sim_last_error();

    OpenReaderDialog([](MyReaderSelectionDlg& dialog) {
        Choose(dialog, kReaderB);
        PressOk(dialog);
    });

    // The choice itself neither reads nor disconnects.
    EXPECT_EQ(m_window.ConnectedSlot(), sim_reader_first_slot(0));
    EXPECT_EQ(m_window.StatusText(), "Connected to \"" + kReaderA + "\"");
    MarkLog();

    m_window.ClickConnect();

    const std::vector<std::string> log = NewLogMessages();
    // One reading since the mark: the card in the old reader is not read again on the way to the
    // new one.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Reading the content of a smart card"), 1);
    EXPECT_EQ(m_window.ConnectedSlot(), sim_reader_first_slot(1));
    EXPECT_EQ(m_window.StatusText(), "Connected to \"" + kReaderB + "\"");
}

TEST_F(ReaderSelectionTest, OpeningItDropsTheConnectionOfARemovedCard)
{
    Start(Reader(kReaderA, true));
    m_window.ClickConnect();
    ASSERT_EQ(m_window.ConnectedSlot(), sim_reader_first_slot(0));
    // Taken out while connected, with nothing clicked in between, so it is opening the dialog that
    // finds the card gone.
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();

    OpenReaderDialog([&](MyReaderSelectionDlg& dialog) {
        // Already dropped while the user chooses.
        EXPECT_EQ(m_window.ConnectedSlot(), std::nullopt);
        PressCancel(dialog);
    });

    // Cancel does not bring the connection back: the status, the first tab and the emptied name
    // field all show a window without a card.
    EXPECT_EQ(m_window.StatusText(), "Not connected");
    EXPECT_EQ(m_window.MainNotebook()->GetSelection(), 0);
    EXPECT_EQ(m_window.Page(CertificatePage::Authentication).fields[0]->GetValue(), "");
}

TEST_F(ReaderSelectionTest, WithoutTheModuleTheDialogDoesNotOpen)
{
    Start(Reader(kReaderA, true));
    // Removed after the start, which does not need the module: it is loaded at the first card
    // operation, here the opening of the dialog.
    RemoveModuleFile();

    // The error box is the only dialog expected, so the reader dialog opening after it would fail
    // the test.
    wxTEST_DIALOG(m_window.ChooseMenu(ID_MENU_CARD_READER),
                  ExpectError("The PKCS#11 module couldn't be loaded. Please check your "
                              "installation.\nError No such file or directory"));

    // Matches both "New prefered reader" and "No prefered reader selected", so neither a choice
    // nor a clearing may have been logged.
    for (const std::string& line : NewLogMessages())
        EXPECT_EQ(line.find("prefered reader"), std::string::npos) << line;
}

} // namespace
