// The file-dialog expectation checks the title, the wildcard, the style and the parent of a
// file dialog, and answers it with a path the code then reads, or cancels it.

#include <memory>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/filedlg.h>

#include "DialogTesting.h"
#include "KelvaneAppTest.h"

namespace {

const char kTitle[] = "Export the certificate";
const char kWildcard[] = "DER files (*.der)|*.der|BASE64 files (*.pem)|*.pem";

class FileDialogExpectationTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        ASSERT_TRUE(StartKelvane());
    }

    // A dialog as an export would make it; `parent` null makes one of no window.
    std::unique_ptr<wxFileDialog> Dialog(long style, wxWindow* parent)
    {
        return std::make_unique<wxFileDialog>(parent, kTitle, "", "certificate.der", kWildcard,
                                              style);
    }
};

TEST_F(FileDialogExpectationTest, AnswersASaveDialogWithThePath)
{
    const auto dialog = Dialog(wxFD_SAVE | wxFD_OVERWRITE_PROMPT, &Window());
    const std::string path = Home() + "/holder one.der";
    int result = 0;

    wxTEST_DIALOG(result = dialog->ShowModal(), ExpectSaveFile(kTitle, kWildcard, path));

    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog->GetPath().utf8_string(), path);
}

TEST_F(FileDialogExpectationTest, CancelsWhenTold)
{
    const auto dialog = Dialog(wxFD_SAVE | wxFD_OVERWRITE_PROMPT, &Window());
    int result = 0;

    wxTEST_DIALOG(result = dialog->ShowModal(),
                  ExpectSaveFile(kTitle, kWildcard, Home() + "/x.der").Cancelled());

    EXPECT_EQ(result, wxID_CANCEL);
}

TEST_F(FileDialogExpectationTest, FailsForASaveDialogThatDoesNotAskBeforeOverwriting)
{
    const auto dialog = Dialog(wxFD_SAVE, &Window());

    EXPECT_NONFATAL_FAILURE(
        wxTEST_DIALOG(dialog->ShowModal(), ExpectSaveFile(kTitle, kWildcard, Home() + "/x.der")),
        "style of the file dialog");
}

TEST_F(FileDialogExpectationTest, FailsForAnotherWildcard)
{
    const auto dialog = Dialog(wxFD_SAVE | wxFD_OVERWRITE_PROMPT, &Window());

    EXPECT_NONFATAL_FAILURE(
        wxTEST_DIALOG(dialog->ShowModal(),
                      ExpectSaveFile(kTitle, "DER files (*.der)|*.der", Home() + "/x.der")),
        "BASE64 files");
}

TEST_F(FileDialogExpectationTest, FailsForAnotherTitle)
{
    const auto dialog = Dialog(wxFD_SAVE | wxFD_OVERWRITE_PROMPT, &Window());

    EXPECT_NONFATAL_FAILURE(
        wxTEST_DIALOG(dialog->ShowModal(), ExpectSaveFile("Save", kWildcard, Home() + "/x.der")),
        kTitle);
}

TEST_F(FileDialogExpectationTest, FailsForADialogOfNoWindow)
{
    // Without a parent the toolkit would give the dialog the main window; this style stops it.
    const auto dialog = Dialog(wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxDIALOG_NO_PARENT, nullptr);

    EXPECT_NONFATAL_FAILURE(
        wxTEST_DIALOG(dialog->ShowModal(), ExpectSaveFile(kTitle, kWildcard, Home() + "/x.der")),
        "belongs to no parent instead of the main window");
}

} // namespace
