// A window kept large enough for its content grows only in the direction in which the content
// needs more room, and its smallest size becomes what the content needs, not the size it had:
// a window the holder had made wider, which then grows taller, can be made as narrow again as
// its content allows.

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "DesignedSize.h"
#include "DialogTesting.h"
#include "KelvaneAppTest.h"
#include "RealModalLoop.h"
#include "gui/FitToContent.h"
#include "gui/MyKelvaneFrame.h"

namespace {

const wxSize kDesigned(200, 100);

// Made for this test: a resizable dialog whose content fits its designed size until the test
// makes the content taller.
class GrowingDialog : public wxDialog
{
public:
    explicit GrowingDialog(wxWindow* parent)
        : wxDialog(parent, wxID_ANY, "Growing", wxDefaultPosition, kDesigned,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_content = new wxPanel(this);
        m_content->SetMinSize(kDesigned);
        sizer->Add(m_content, 1, wxEXPAND);
        SetSizer(sizer);
        KeepContentInside(*this, Resizing::ByHolder);
    }

    // The content needs the height from now on; the dialog is laid out anew, as a program
    // does after changing what a window shows.
    void MakeContentTaller(int height)
    {
        m_content->SetMinSize(wxSize(kDesigned.x, height));
        SendSizeEvent();
    }

private:
    wxPanel* m_content = nullptr;
};

class FitToContentTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        ASSERT_TRUE(StartKelvane());
    }
};

TEST_F(FitToContentTest, AWindowMadeWiderThatGrowsTallerCanBeMadeNarrowAgain)
{
    GrowingDialog dialog(&Window());
    const wxSize widened(kDesigned.x + 150, kDesigned.y);
    const int tallerContent = kDesigned.y + 120;
    wxTEST_DIALOG(
        dialog.ShowModal(),
        RunModal<GrowingDialog>()
            .WaitUntil("the dialog is on screen",
                       [&] { return gtk_widget_get_mapped(dialog.GetHandle()); })
            .Then([&](GrowingDialog& shown) {
                ASSERT_TRUE(HasItsDesignedSizeUnlessTheContentNeedsMore(shown, {kDesigned}));
                // The holder drags its side out.
                shown.SetSize(widened);
            })
            .WaitUntil("the dialog is wider", [&] { return dialog.GetSize() == widened; })
            .Then([&](GrowingDialog& shown) { shown.MakeContentTaller(tallerContent); })
            .WaitUntil("the dialog has grown",
                       [&] { return dialog.GetClientSize().y >= tallerContent; })
            .Then([&](GrowingDialog& shown) {
                EXPECT_EQ(shown.GetSize(), wxSize(widened.x, tallerContent))
                    << "the dialog did not keep the width the holder gave it";
                // The holder drags its side back in, as far as the content allows.
                shown.SetSize(SizeTheContentNeeds(shown));
            })
            .WaitUntil("the dialog is narrower", [&] { return dialog.GetSize().x < widened.x; })
            .Then([&](GrowingDialog& shown) {
                EXPECT_TRUE(HasItsDesignedSizeUnlessTheContentNeedsMore(shown, {kDesigned}));
                shown.EndModal(wxID_OK);
            }));
}

} // namespace
