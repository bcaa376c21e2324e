// Every picture has the size its place in the windows was laid out for, and is made once.

#include <string>

#include <ostream>

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/menu.h>

#include "CaseName.h"
#include "KelvaneAppTest.h"
#include "app/MyApp.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/images/Images.h"

namespace {

struct ImageCase
{
    const char* name;
    const wxBitmap& (*getter)();
    int width;
    int height;
};

void PrintTo(const ImageCase& c, std::ostream* out)
{
    *out << c.name;
}

class ImagesTest : public KelvaneAppTest, public ::testing::WithParamInterface<ImageCase>
{
};

TEST_P(ImagesTest, HasItsSizeAndIsMadeOnce)
{
    ASSERT_TRUE(StartKelvane());
    // A copy shares the picture's decoded data, and keeps it should a later call decode the
    // picture again.
    const wxBitmap bitmap = GetParam().getter();

    ASSERT_TRUE(bitmap.IsOk()) << GetParam().name;
    EXPECT_EQ(bitmap.GetWidth(), GetParam().width) << GetParam().name;
    EXPECT_EQ(bitmap.GetHeight(), GetParam().height) << GetParam().name;
    EXPECT_TRUE(GetParam().getter().IsSameAs(bitmap)) << GetParam().name << " was made again";
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ImagesTest,
    ::testing::Values(ImageCase{"welcome banner", GetWelcomeBannerBitmap, 398, 107},
                      ImageCase{"Latvian welcome banner", GetWelcomeBannerLatvianBitmap, 398, 107},
                      ImageCase{"welcome button", GetWelcomeButtonBitmap, 100, 32},
                      ImageCase{"card reader", GetCardReaderIcon, 16, 16},
                      ImageCase{"English", GetEnglishIcon, 16, 16},
                      ImageCase{"Latvian", GetLatvianIcon, 16, 16},
                      ImageCase{"exit", GetExitIcon, 16, 16},
                      ImageCase{"help contents", GetHelpContentsIcon, 16, 16},
                      ImageCase{"logs", GetLogsIcon, 16, 16},
                      ImageCase{"about", GetAboutIcon, 16, 16},
                      ImageCase{"OK button", GetOkButtonBitmap, 24, 24},
                      ImageCase{"Cancel button", GetCancelButtonBitmap, 24, 24},
                      ImageCase{"pinpad", GetPinPadBitmap, 32, 32},
                      ImageCase{"About logo", GetAboutLogoBitmap, 160, 48},
                      ImageCase{"About emblem", GetAboutEmblemBitmap, 32, 32}),
    NameOfCase());

using ImageDecodingTest = KelvaneAppTest;

TEST_F(ImageDecodingTest, ANewMainWindowReusesThePicturesOfTheFirst)
{
    ASSERT_TRUE(StartKelvane());
    const int afterFirstWindow = DecodedImageCount();
    // The banner, the Welcome buttons' picture, the seven menu icons and the window icon at
    // least.
    EXPECT_GE(afterFirstWindow, 10);

    App().CreateMainWindow(wxPoint(40, 30));
    ProcessEvents();

    EXPECT_EQ(DecodedImageCount(), afterFirstWindow);
    wxMenuItem* about = Window().GetMenuBar()->FindItem(wxID_ABOUT);
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->GetBitmap().IsSameAs(GetAboutIcon()));
    EXPECT_TRUE(Window().GetIcon().IsSameAs(GetAppIcon()));
}

TEST_F(ImageDecodingTest, APictureIsDecodedWhenFirstAskedFor)
{
    ASSERT_TRUE(StartKelvane());
    // The main window does not show the About dialog's logo.
    const int before = DecodedImageCount();

    GetAboutLogoBitmap();
    GetAboutLogoBitmap();

    EXPECT_EQ(DecodedImageCount(), before + 1);
}

using WindowIconTest = KelvaneAppTest;

TEST_F(WindowIconTest, IsTheThirtyTwoPixelEmblem)
{
    const wxImage icon{wxBitmap(appIconXpm).ConvertToImage()};
    EXPECT_EQ(icon.GetWidth(), 32);
    EXPECT_EQ(icon.GetHeight(), 32);
    // Transparent outside the round emblem, opaque at its centre.
    EXPECT_TRUE(icon.IsTransparent(0, 0));
    EXPECT_FALSE(icon.IsTransparent(16, 16));
}

} // namespace
