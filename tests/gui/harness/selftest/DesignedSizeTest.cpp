// The size check fails where a holder would see a fault: a label narrower than its text, a
// control that sticks out of its window, a window larger than designed although its content
// fits, or smaller than its content; and it names what is wrong.

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "CaseName.h"
#include "DesignedSize.h"
#include "KelvaneAppTest.h"
#include "gui/MyKelvaneFrame.h"

namespace {

const wxSize kDesigned(300, 120);

// Made for this test: a label and a button, which fit the designed size with room to spare.
class SmallDialog : public wxDialog
{
public:
    explicit SmallDialog(wxWindow* parent)
        : wxDialog(parent, wxID_ANY, "Small", wxDefaultPosition, kDesigned)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        label = new wxStaticText(this, wxID_ANY, "Name of the reader : ");
        sizer->Add(label, 0, wxALL, 5);
        button = new wxButton(this, wxID_OK, "OK");
        sizer->Add(button, 0, wxALIGN_RIGHT | wxALL, 5);
        SetSizer(sizer);
        Layout();
    }

    wxStaticText* label = nullptr;
    wxButton* button = nullptr;
};

struct CheckCase
{
    const char* name;
    std::function<void(SmallDialog&)> spoil; // what goes wrong with the dialog
    std::string fault;                       // what the check says; empty: it passes
};

void PrintTo(const CheckCase& c, std::ostream* out)
{
    *out << c.name;
}

class DesignedSizeTest : public KelvaneAppTest, public ::testing::WithParamInterface<CheckCase>
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        ASSERT_TRUE(StartKelvane());
    }
};

TEST_P(DesignedSizeTest, FailsWhereTheHolderWouldSeeAFault)
{
    SmallDialog dialog(&Window());
    GetParam().spoil(dialog);
    dialog.Layout();

    const testing::AssertionResult result =
        HasItsDesignedSizeUnlessTheContentNeedsMore(dialog, {kDesigned});

    if (GetParam().fault.empty()) {
        EXPECT_TRUE(result);
        return;
    }
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(GetParam().fault), std::string::npos)
        << result.message();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DesignedSizeTest,
    ::testing::Values(
        CheckCase{"AsDesigned", [](SmallDialog&) {}, ""},
        // A width fixed in pixels, as a translation's longer words or larger text outgrow.
        CheckCase{"LabelNarrowerThanItsText",
                  [](SmallDialog& dialog) { dialog.label->SetMinSize(wxSize(40, -1)); },
                  "wxStaticText \"Name of the reader : \" at 5,5 (40 x"},
        CheckCase{"ControlOutsideItsWindow",
                  [](SmallDialog& dialog) {
                      dialog.GetSizer()->Detach(dialog.button);
                      dialog.button->SetPosition(wxPoint(kDesigned.x - 10, 10));
                  },
                  "sticks out of its parent's 300 x 120"},
        CheckCase{"LargerThanDesignedThoughTheContentFits",
                  [](SmallDialog& dialog) { dialog.SetSize(kDesigned + wxSize(0, 40)); },
                  "the size's height is 160, designed 120"},
        CheckCase{"SmallerThanItsContent",
                  [](SmallDialog& dialog) {
                      dialog.label->SetMinSize(wxSize(400, -1));
                      dialog.SetSize(kDesigned);
                  },
                  ": smaller than the content needs"}),
    NameOfCase());

} // namespace
