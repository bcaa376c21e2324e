// What a screen reader announces for the main window and the dialogs: each field with the
// words of the label beside it, tied to that label, and each button with its visible words,
// in the display language. Read from the toolkit's accessibility objects, which the desktop's
// accessibility bus hands to assistive technologies.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "DialogInput.h"
#include "DialogTesting.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "RealModalLoop.h"
#include "SimulatedCard.h"
#include "gui/MyChangePinDlg.h"
#include "gui/MyKelvaneAboutDlg.h"
#include "gui/MyKelvaneFrame.h"

namespace {

using Lines = std::vector<std::string>;

// ATK returns null for an object without a name. An empty string stands for that here, because a
// std::string must not be built from a null pointer.
std::string AccessibleName(wxWindow& control)
{
    const char* name = atk_object_get_name(gtk_widget_get_accessible(control.GetHandle()));
    return name ? name : "";
}

// The name of the label a field is labelled by, through the relation GTK keeps.
std::string LabelledBy(wxWindow& control)
{
    // The accessible object belongs to the widget and is not released here, unlike the relation
    // set on the next line, which comes with a reference of its own.
    AtkObject* field = gtk_widget_get_accessible(control.GetHandle());
    AtkRelationSet* relations = atk_object_ref_relation_set(field);
    std::string name;
    if (AtkRelation* relation =
            atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY)) {
        GPtrArray* targets = atk_relation_get_target(relation);
        // Exactly one label must be tied to the field. No relation, several targets or a label
        // without a name all give an empty string, which fails the comparison in the tests.
        if (targets->len == 1)
            if (const char* label = atk_object_get_name(ATK_OBJECT(targets->pdata[0])))
                name = label;
    }
    // Releases the reference taken by atk_object_ref_relation_set. The relation and its targets
    // belong to the set, so the label's name is copied into the string before this point.
    g_object_unref(relations);
    return name;
}

// What a screen reader says for a picture: its name, and the description of the image.
std::string PictureWords(wxWindow& picture)
{
    AtkObject* accessible = gtk_widget_get_accessible(picture.GetHandle());
    // The check comes first because the cast is valid only for accessibles that implement
    // AtkImage. For others, and for images without a description, the part after the slash stays
    // empty.
    const char* description =
        ATK_IS_IMAGE(accessible) ? atk_image_get_image_description(ATK_IMAGE(accessible)) : nullptr;
    // A picture with the name "Logo" and no description gives "Logo / ", so a missing half can be
    // seen in the failure message.
    return AccessibleName(picture) + " / " + (description ? description : "");
}

// The pictures inside the window, in the order they were made.
std::vector<wxStaticBitmap*> Pictures(wxWindow& window)
{
    // Searches all levels, each child before its own children. From the About dialog this also
    // reaches the logo inside the collapsed section, which a look at the direct children would
    // miss.
    std::vector<wxStaticBitmap*> found;
    for (wxWindow* child : window.GetChildren()) {
        if (auto* picture = dynamic_cast<wxStaticBitmap*>(child))
            found.push_back(picture);
        for (wxStaticBitmap* inner : Pictures(*child))
            found.push_back(inner);
    }
    return found;
}

// Keeps the order of the page's field list, on which the expected lists and the indexes 0 and 5 in
// the tests rely.
Lines FieldNames(const CertificatePageView& page)
{
    Lines names;
    for (wxTextCtrl* field : page.fields)
        names.push_back(AccessibleName(*field));
    return names;
}

class AccessibleNamesTest : public KelvaneAppTest
{
protected:
    // The card state and the settings file are put in place before the program starts, so that the
    // window comes up in the chosen language and finds a card to connect to. The last check makes
    // sure that the connection succeeded.
    void Start(const std::string& settings)
    {
        LoadSimState(ReaderStateText("Kestrava Duo Reader 00 00", HolderCardText()));
        WriteSettingsFile(settings);
        ASSERT_TRUE(StartKelvane());
        MainWindowTestAccess().ClickConnect();
        ASSERT_NE(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
    }
};

TEST_F(AccessibleNamesTest, EveryCertificateFieldIsNamedAndTiedToItsLabel)
{
    Start("[Languages]\nSelected=60\n");
    // One list serves all three pages, which carry the same six fields in the same order.
    const Lines expected = {"First Name",     "Last Name", "Personal Number",
                            "Authority Name", "From",      "To"};

    for (CertificatePage kind : {CertificatePage::Authentication, CertificatePage::Signature,
                                 CertificatePage::Ciphering}) {
        const CertificatePageView page = MainWindowTestAccess().Page(kind);
        EXPECT_EQ(FieldNames(page), expected);
        // The field's own name is "First Name", without the colon and the blank, while the label
        // it is tied to keeps its text as shown. The first and the last field stand for the ends
        // of the list.
        EXPECT_EQ(LabelledBy(*page.fields[0]), "First Name :");
        EXPECT_EQ(LabelledBy(*page.fields[5]), "To: ");
    }
    EXPECT_EQ(AccessibleName(*MainWindowTestAccess().HelpButton()), "Help");
    EXPECT_EQ(AccessibleName(*MainWindowTestAccess().ConnectButton()), "Connect to a card reader");
    // The second button of the signature page, the same one that opens the PIN dialog in a later
    // test.
    EXPECT_EQ(AccessibleName(*MainWindowTestAccess().Page(CertificatePage::Signature).buttons[1]),
              "Change PIN2");
}

TEST_F(AccessibleNamesTest, InLatvianTheNamesAreLatvian)
{
    Start("[Languages]\nSelected=127\n");

    EXPECT_EQ(FieldNames(MainWindowTestAccess().Page(CertificatePage::Authentication)),
              (Lines{"Vārds", "Uzvārds", "Personas kods", "Izdevēja nosaukums", "No", "Līdz"}));
    EXPECT_EQ(AccessibleName(*MainWindowTestAccess().HelpButton()), "Palīdzība");
}

TEST_F(AccessibleNamesTest, ThePinDialogsFieldsAndButtonsAreNamed)
{
    Start("[Languages]\nSelected=60\n");
    // Filled while the dialog is open and compared after it has closed, since the controls can be
    // asked only as long as the dialog exists.
    Lines names;

    wxTEST_DIALOG(MainWindowTestAccess().Click(
                      MainWindowTestAccess().Page(CertificatePage::Signature).buttons[1]),
                  RunModal<MyChangePinDlg>().Then([&](MyChangePinDlg& dialog) {
                      // Fields come first and the two buttons after them, which gives the five
                      // entries of the expected list: three PIN fields, then OK and Cancel.
                      for (wxTextCtrl* field : TextFields(dialog))
                          names.push_back(AccessibleName(*field));
                      names.push_back(AccessibleName(*StandardButton(dialog, wxID_OK)));
                      names.push_back(AccessibleName(*StandardButton(dialog, wxID_CANCEL)));
                      // Leaves the dialog by Cancel, as the test only reads names and has typed no
                      // PIN.
                      PressButton(*StandardButton(dialog, wxID_CANCEL));
                  }));

    EXPECT_EQ(names, (Lines{"Current PIN2", "New PIN2", "Confirm New PIN2", "OK", "Cancel"}));
}

// One display language with the words expected for each picture. The name also becomes the suffix
// of the test's name, so it has to be unique and made of letters and digits.
struct PictureCase
{
    const char* name;
    const char* settings;
    const char* banner;
    const char* emblem;
    const char* logo;
};

// gtest finds this by the argument's type and prints the case's name; without it a failing case
// would be shown as raw bytes.
void PrintTo(const PictureCase& c, std::ostream* out)
{
    *out << c.name;
}

// Takes the fixture for its set-up and the interface for GetParam. The test starts the program
// itself and does not call Start, as these pictures need no connected card.
class PictureWordsTest : public AccessibleNamesTest,
                         public ::testing::WithParamInterface<PictureCase>
{
};

// The Welcome banner says in words what is drawn into it; the About dialog's emblem and the
// developers' logo, all the "Developers" section holds, are named too.
TEST_P(PictureWordsTest, PicturesThatCarryMeaningAreDescribedInTheDisplayLanguage)
{
    const PictureCase& c = GetParam();
    // Must come before StartKelvane, so that the program starts in the language of the case.
    WriteSettingsFile(c.settings);
    ASSERT_TRUE(StartKelvane());
    const std::vector<wxStaticBitmap*> banner = Pictures(*MainWindowTestAccess().WelcomePage());
    ASSERT_EQ(banner.size(), 1u);
    // The same words are expected as the name and as the image's description, so the English
    // emblem, for example, reads "Kelvane emblem / Kelvane emblem".
    EXPECT_EQ(PictureWords(*banner.front()), std::string(c.banner) + " / " + c.banner);

    Lines about;
    wxTEST_DIALOG(MainWindowTestAccess().ChooseMenu(wxID_ABOUT),
                  RunModal<MyKelvaneAboutDlg>().Then([&](MyKelvaneAboutDlg& dialog) {
                      // The section is left collapsed: its logo is already a child window and can
                      // be asked for its words without being shown.
                      for (wxStaticBitmap* picture : Pictures(dialog))
                          about.push_back(PictureWords(*picture));
                      PressButton(*StandardButton(dialog, wxID_OK));
                  }));
    // Emblem first, then logo, in the order of the search through the dialog. A further picture,
    // named or not, would make the list longer and fail.
    EXPECT_EQ(about, (Lines{std::string(c.emblem) + " / " + c.emblem,
                            std::string(c.logo) + " / " + c.logo}));
}

// The last argument names each instance after its case, so the tests end in "English" and
// "Latvian" instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Languages, PictureWordsTest,
    ::testing::Values(PictureCase{"English", "[Languages]\nSelected=60\n",
                                  "Welcome to Kelvane, your eID card, its certificates and PINs",
                                  "Kelvane emblem", "Logo of the Kelvane developers"},
                      PictureCase{"Latvian", "[Languages]\nSelected=127\n",
                                  "Laipni lūdzam Kelvane: jūsu eID karte, sertifikāti un PIN kodi",
                                  "Kelvane emblēma", "Kelvane izstrādātāju logotips"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
