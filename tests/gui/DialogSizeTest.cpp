// The dialogs besides the main window and the keyboard PIN dialogs (their own tests check
// them): the reader choice, the three keypad dialogs, Diagnostics, certificate details and
// About, with the desktop's text as it is and twice as large. Each keeps its designed size where
// its content fits and grows where it does not, then just as far as the content needs, with
// nothing of it cut off; those sized to their content by design are exactly as large as it.

#include <memory>
#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/collpane.h>

#include "CaseName.h"
#include "DesignedSize.h"
#include "DialogTesting.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "LargerText.h"
#include "MainWindowAccess.h"
#include "RealModalLoop.h"
#include "SimulatedCard.h"
#include "card/Pkcs11Session.h"
#include "cert/CertificateDetails.h"
#include "cert/CertificateDetailsText.h"
#include "gui/MyCertificateDetailsDlg.h"
#include "gui/MyChangePinPadDlg.h"
#include "gui/MyCheckPinPadDlg.h"
#include "gui/MyDiagnosticsDlg.h"
#include "gui/MyKelvaneAboutDlg.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/MyReaderSelectionDlg.h"
#include "gui/MyUnblockPinPadDlg.h"

namespace {

constexpr int kReader = 0;
const char kReaderName[] = "Kestrava Keypad Reader 00 00";

enum class Dialog
{
    ReaderChoice,
    ChangePinOnKeypad,
    UnblockPinOnKeypad,
    CheckPinOnKeypad,
    Diagnostics,
    CertificateDetails,
    About,
    AboutWithDevelopersOpen,
};

// Sized to its content by design, with no size of its own in pixels: as large as its content,
// and, where the holder may resize it, never smaller.
const DesignedSize kContentSized{wxSize(0, 0)};
const DesignedSize kContentSizedAtTheLeast{wxSize(0, 0), wxSize(0, 0)};

DesignedSize DesignedSizeOf(Dialog dialog)
{
    switch (dialog) {
    case Dialog::ReaderChoice:
        // Neither the holder nor the dialog may change its size.
        return {wxSize(450, 120), wxSize(450, 120), wxSize(450, 120)};
    case Dialog::ChangePinOnKeypad:
    case Dialog::UnblockPinOnKeypad:
    case Dialog::CheckPinOnKeypad:
        return {wxSize(455, 132), wxSize(455, 132)};
    case Dialog::Diagnostics:
    case Dialog::CertificateDetails:
        return kContentSizedAtTheLeast;
    case Dialog::About:
        return kContentSized;
    case Dialog::AboutWithDevelopersOpen:
        // The open section lets the holder resize the dialog.
        return kContentSizedAtTheLeast;
    }
    return {};
}

struct SizeCase
{
    const char* name;
    Dialog dialog;
    int textFactor; // how many times larger than the desktop's text
};

void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.name;
}

bool OnScreen(wxWindow& window)
{
    return gtk_widget_get_mapped(window.GetHandle());
}

wxCollapsiblePane& Developers(wxWindow& about)
{
    for (wxWindow* child : about.GetChildren())
        if (auto* pane = dynamic_cast<wxCollapsiblePane*>(child))
            return *pane;
    throw std::runtime_error("About has no Developers section");
}

class DialogSizeTest : public KelvaneAppTest, public ::testing::WithParamInterface<SizeCase>
{
protected:
    void SetUp() override
    {
        // Before the main window, as a holder's setting is there before the program starts.
        if (GetParam().textFactor != 1)
            m_largerText = std::make_unique<LargerText>(GetParam().textFactor);
        KelvaneAppTest::SetUp();
        LoadSimState(ReaderStateText(kReaderName, HolderCardText(), true));
        ASSERT_TRUE(StartKelvane());
        ASSERT_TRUE(Window().InitializePkcs11Module());
    }

    // The check, and with larger text a designed size outgrown.
    void ExpectItsSize(wxTopLevelWindow& shown) const
    {
        const SizeCase& c = GetParam();
        const DesignedSize designed = DesignedSizeOf(c.dialog);
        EXPECT_TRUE(HasItsDesignedSizeUnlessTheContentNeedsMore(shown, designed));
        if (c.textFactor > 1 && designed.size != kContentSized.size) {
            EXPECT_GT(shown.GetSize().x, designed.size.x) << "the text was not made larger";
        }
    }

    // Shows the dialog for real, checks it once it is on screen and ends it with the id.
    template <class Shown> void CheckShown(Shown& dialog, int endId)
    {
        wxTEST_DIALOG(dialog.ShowModal(),
                      RunModal<Shown>()
                          .WaitUntil("the dialog is on screen", [&] { return OnScreen(dialog); })
                          .Then([&](Shown& shown) {
                              ExpectItsSize(shown);
                              shown.EndModal(endId);
                          }));
    }

    // A keypad dialog over a read-write session on the PIN1 slot, checked while the reader
    // prompts; the holder then presses Cancel on the reader, which ends it.
    template <class KeypadDialog> void CheckKeypadDialog(PinOperationKind operation)
    {
        CK_FUNCTION_LIST_PTR module = MainWindowTestAccess(Window()).Module();
        Pkcs11Session session(module);
        ASSERT_EQ(session.Open(sim_reader_first_slot(kReader), CKF_RW_SESSION),
                  static_cast<CK_RV>(CKR_OK));
        ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_CANCEL, nullptr, nullptr), 0)
            << sim_last_error();
        ASSERT_EQ(sim_hold_keypad(kReader), 0) << sim_last_error();
        const auto release = [] { sim_release_keypad(kReader); };
        {
            KeypadDialog dialog(&Window(), 3, KeypadCall(module, session.Handle(), operation),
                                false);
            wxTEST_DIALOG(
                dialog.ShowModal(),
                RunModal<KeypadDialog>()
                    .WaitUntil("the reader prompts", [] { return ReaderPrompts(kReader); })
                    .WaitUntil("the dialog is on screen", [&] { return OnScreen(dialog); })
                    .Then([&](KeypadDialog& shown) {
                        ExpectItsSize(shown);
                        release();
                    })
                    .OnWatchdog(release));
        }
        release();
    }

private:
    std::unique_ptr<LargerText> m_largerText;
};

TEST_P(DialogSizeTest, HasItsDesignedSizeUnlessItsContentNeedsMore)
{
    switch (GetParam().dialog) {
    case Dialog::ReaderChoice: {
        MyReaderSelectionDlg dialog(&Window(), kReaderName, {kReaderName});
        CheckShown(dialog, wxID_CANCEL);
        return;
    }
    case Dialog::ChangePinOnKeypad:
        CheckKeypadDialog<MyChangePinPadDlg>(PinOperationKind::Change);
        return;
    case Dialog::UnblockPinOnKeypad:
        CheckKeypadDialog<MyUnblockPinPadDlg>(PinOperationKind::Unblock);
        return;
    case Dialog::CheckPinOnKeypad:
        CheckKeypadDialog<MyCheckPinPadDlg>(PinOperationKind::Check);
        return;
    case Dialog::Diagnostics: {
        MyDiagnosticsDlg dialog(&Window(), "Kelvane diagnostics report\n");
        CheckShown(dialog, wxID_CLOSE);
        return;
    }
    case Dialog::CertificateDetails: {
        const Der& der = LatvianHolder().signature;
        MyCertificateDetailsDlg dialog(
            &Window(), "Signature Certificate",
            CertificateDetailsText(ReadCertificateDetails(der.data(), der.size())));
        CheckShown(dialog, wxID_CLOSE);
        return;
    }
    case Dialog::About: {
        MyKelvaneAboutDlg dialog(&Window());
        CheckShown(dialog, wxID_OK);
        return;
    }
    case Dialog::AboutWithDevelopersOpen: {
        MyKelvaneAboutDlg dialog(&Window());
        wxWindow* logo = Developers(dialog).GetPane()->GetChildren().front();
        // What a click on "Developers" does; the check follows once the logo is on screen.
        wxTEST_DIALOG(dialog.ShowModal(),
                      RunModal<MyKelvaneAboutDlg>()
                          .WaitUntil("the dialog is on screen", [&] { return OnScreen(dialog); })
                          .Then([](MyKelvaneAboutDlg& shown) {
                              ASSERT_TRUE(gtk_widget_activate(Developers(shown).GetHandle()));
                          })
                          .WaitUntil("the logo is on screen", [&] { return OnScreen(*logo); })
                          .Then([this](MyKelvaneAboutDlg& shown) {
                              ExpectItsSize(shown);
                              shown.EndModal(wxID_OK);
                          }));
        return;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogSizeTest,
    ::testing::Values(SizeCase{"ReaderChoice", Dialog::ReaderChoice, 1},
                      SizeCase{"ReaderChoiceLargeText", Dialog::ReaderChoice, 2},
                      SizeCase{"ChangePinOnKeypad", Dialog::ChangePinOnKeypad, 1},
                      SizeCase{"ChangePinOnKeypadLargeText", Dialog::ChangePinOnKeypad, 2},
                      SizeCase{"UnblockPinOnKeypad", Dialog::UnblockPinOnKeypad, 1},
                      SizeCase{"UnblockPinOnKeypadLargeText", Dialog::UnblockPinOnKeypad, 2},
                      SizeCase{"CheckPinOnKeypad", Dialog::CheckPinOnKeypad, 1},
                      SizeCase{"CheckPinOnKeypadLargeText", Dialog::CheckPinOnKeypad, 2},
                      SizeCase{"Diagnostics", Dialog::Diagnostics, 1},
                      SizeCase{"DiagnosticsLargeText", Dialog::Diagnostics, 2},
                      SizeCase{"CertificateDetails", Dialog::CertificateDetails, 1},
                      SizeCase{"CertificateDetailsLargeText", Dialog::CertificateDetails, 2},
                      SizeCase{"About", Dialog::About, 1},
                      SizeCase{"AboutLargeText", Dialog::About, 2},
                      SizeCase{"AboutWithDevelopersOpen", Dialog::AboutWithDevelopersOpen, 1},
                      SizeCase{"AboutWithDevelopersOpenLargeText", Dialog::AboutWithDevelopersOpen,
                               2}),
    NameOfCase());

} // namespace
