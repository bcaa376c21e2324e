// Every picture has the size its place in the windows was laid out for, and is made once; a
// screen of twice the density gets the drawing rendered at twice the size, not a blown-up
// copy of the smaller picture. Each place shows the drawing made for it.

#include <string>

#include <ostream>

#include <gtest/gtest.h>

#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "CaseName.h"
#include "DialogInput.h"
#include "DialogTesting.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "RealModalLoop.h"
#include "app/MyApp.h"
#include "gui/KelvaneFrame.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/MyReaderSelectionDlg.h"
#include "gui/images/Images.h"

namespace {

struct ImageCase
{
    const char* name;
    const wxBitmap& (*getter)();
    const wxBitmapBundle& (*bundle)();
    // The image file in gui/images, without its ending; the larger rendering adds "@2x".
    const char* file;
    const char* ending;
    int width;
    int height;
    // The larger rendering is decoded at start-up on any screen: the emblem's is the window
    // icon's larger size.
    bool largerMadeAtStart = false;
};

void PrintTo(const ImageCase& c, std::ostream* out)
{
    *out << c.name;
}

// The image file as the drawing script wrote it, decoded here rather than by the program.
wxImage ImageFile(const std::string& name)
{
    return wxImage(wxString::FromUTF8(std::string(KELVANE_IMAGES_DIR) + "/" + name));
}

// Where the two differ in size, opacity, or colour where anything shows: a pixel nobody sees
// may have any colour. Empty when they are the same picture.
std::string Difference(const wxImage& shown, const wxImage& file)
{
    if (!shown.IsOk() || !file.IsOk())
        return "no picture";
    if (shown.GetSize() != file.GetSize())
        return "sizes differ";
    for (int y = 0; y < file.GetHeight(); ++y) {
        for (int x = 0; x < file.GetWidth(); ++x) {
            const int alpha = file.HasAlpha() ? file.GetAlpha(x, y) : 255;
            const int shownAlpha = shown.HasAlpha() ? shown.GetAlpha(x, y) : 255;
            const bool sameColour = shown.GetRed(x, y) == file.GetRed(x, y) &&
                                    shown.GetGreen(x, y) == file.GetGreen(x, y) &&
                                    shown.GetBlue(x, y) == file.GetBlue(x, y);
            if (shownAlpha != alpha || (alpha != 0 && !sameColour))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
        }
    }
    return {};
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

TEST_P(ImagesTest, EachScaleGetsItsOwnRenderingDecodedOnce)
{
    ASSERT_TRUE(StartKelvane());
    const ImageCase& c = GetParam();
    const wxBitmapBundle& bundle = c.bundle();
    const wxSize size(c.width, c.height);
    const std::string file = std::string(c.file) + "." + c.ending;
    const std::string file2x = std::string(c.file) + "@2x." + c.ending;

    // An ordinary screen: the picture of the getter, and that is the file's.
    EXPECT_EQ(bundle.GetDefaultSize(), size);
    EXPECT_EQ(bundle.GetPreferredBitmapSizeAtScale(1.0), size);
    EXPECT_TRUE(bundle.GetBitmap(size).IsSameAs(c.getter()));
    EXPECT_EQ(Difference(c.getter().ConvertToImage(), ImageFile(file)), "") << file;

    // Twice the density: twice the pixels, those of the larger rendering, decoded only now
    // (on this ordinary screen nothing asked for it before) and only once.
    const int decodes = c.largerMadeAtStart ? 0 : 1;
    EXPECT_EQ(bundle.GetPreferredBitmapSizeAtScale(2.0), size * 2);
    const int before = DecodedImageCount();
    const wxBitmap twice = bundle.GetBitmap(size * 2);
    EXPECT_EQ(DecodedImageCount(), before + decodes);
    ASSERT_TRUE(twice.IsOk());
    EXPECT_EQ(twice.GetSize(), size * 2);
    EXPECT_EQ(Difference(twice.ConvertToImage(), ImageFile(file2x)), "") << file2x;
    EXPECT_TRUE(bundle.GetBitmap(size * 2).IsSameAs(twice)) << "made again";
    EXPECT_TRUE(c.bundle().GetBitmap(size * 2).IsSameAs(twice)) << "a second bundle";
    EXPECT_EQ(DecodedImageCount(), before + decodes);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ImagesTest,
    ::testing::Values(
        ImageCase{"welcome banner", GetWelcomeBannerBitmap, GetWelcomeBannerBundle,
                  "welcome-banner", "png", 398, 107},
        ImageCase{"Latvian welcome banner", GetWelcomeBannerLatvianBitmap,
                  GetWelcomeBannerLatvianBundle, "welcome-banner-lv", "png", 398, 107},
        ImageCase{"welcome button", GetWelcomeButtonBitmap, GetWelcomeButtonBundle,
                  "welcome-button", "png", 100, 32},
        ImageCase{"card reader", GetCardReaderIcon, GetCardReaderIconBundle, "card-reader", "png",
                  16, 16},
        ImageCase{"English", GetEnglishIcon, GetEnglishIconBundle, "english", "png", 16, 16},
        ImageCase{"Latvian", GetLatvianIcon, GetLatvianIconBundle, "latvian", "png", 16, 16},
        ImageCase{"exit", GetExitIcon, GetExitIconBundle, "exit", "png", 16, 16},
        ImageCase{"help contents", GetHelpContentsIcon, GetHelpContentsIconBundle, "help-contents",
                  "png", 16, 16},
        ImageCase{"logs", GetLogsIcon, GetLogsIconBundle, "logs", "png", 16, 16},
        ImageCase{"about", GetAboutIcon, GetAboutIconBundle, "about", "png", 16, 16},
        ImageCase{"OK button", GetOkButtonBitmap, GetOkButtonBundle, "ok", "png", 24, 24},
        ImageCase{"Cancel button", GetCancelButtonBitmap, GetCancelButtonBundle, "cancel", "png",
                  24, 24},
        ImageCase{"pinpad", GetPinPadBitmap, GetPinPadBundle, "pinpad", "png", 32, 32},
        ImageCase{"About logo", GetAboutLogoBitmap, GetAboutLogoBundle, "about-logo", "png", 160,
                  48},
        ImageCase{"About emblem", GetAboutEmblemBitmap, GetAboutEmblemBundle, "about-emblem", "ico",
                  32, 32, true}),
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

struct MenuIconCase
{
    const char* name;
    int id;
    const wxBitmapBundle& (*bundle)();
    // The image file drawn for the item, without its ending.
    const char* file;
};

void PrintTo(const MenuIconCase& c, std::ostream* out)
{
    *out << c.name;
}

class MenuIconTest : public KelvaneAppTest, public ::testing::WithParamInterface<MenuIconCase>
{
};

// A menu shows its icons at the screen's density: the item holds both renderings, and they
// are the drawings made for this item.
TEST_P(MenuIconTest, HoldsBothRenderingsOfItsOwnDrawing)
{
    ASSERT_TRUE(StartKelvane());
    wxMenuItem* item = Window().GetMenuBar()->FindItem(GetParam().id);
    ASSERT_NE(item, nullptr);
    const wxBitmapBundle held = item->GetBitmapBundle();
    const wxBitmapBundle& picture = GetParam().bundle();
    const std::string file = GetParam().file;

    EXPECT_EQ(held.GetDefaultSize(), wxSize(16, 16));
    EXPECT_TRUE(held.GetBitmap(wxSize(16, 16)).IsSameAs(picture.GetBitmap(wxSize(16, 16))));
    EXPECT_TRUE(held.GetBitmap(wxSize(32, 32)).IsSameAs(picture.GetBitmap(wxSize(32, 32))));
    EXPECT_EQ(Difference(item->GetBitmap().ConvertToImage(), ImageFile(file + ".png")), "");
    EXPECT_EQ(
        Difference(held.GetBitmap(wxSize(32, 32)).ConvertToImage(), ImageFile(file + "@2x.png")),
        "");
}

INSTANTIATE_TEST_SUITE_P(
    Items, MenuIconTest,
    ::testing::Values(MenuIconCase{"card reader", ID_MENU_CARD_READER, GetCardReaderIconBundle,
                                   "card-reader"},
                      MenuIconCase{"English", ID_MENU_ENGLISH, GetEnglishIconBundle, "english"},
                      MenuIconCase{"Latvian", ID_MENU_LATVIAN, GetLatvianIconBundle, "latvian"},
                      MenuIconCase{"exit", wxID_EXIT, GetExitIconBundle, "exit"},
                      MenuIconCase{"help contents", ID_MENU_HELP_CONTENTS,
                                   GetHelpContentsIconBundle, "help-contents"},
                      MenuIconCase{"logs", ID_MENU_LOGS, GetLogsIconBundle, "logs"},
                      MenuIconCase{"about", wxID_ABOUT, GetAboutIconBundle, "about"}),
    NameOfCase());

using ButtonPictureTest = KelvaneAppTest;

TEST_F(ButtonPictureTest, BothWelcomeButtonsShowTheWelcomeButtonsDrawing)
{
    ASSERT_TRUE(StartKelvane());
    const MainWindowTestAccess window;

    for (wxButton* button : {window.ConnectButton(), window.HelpButton()}) {
        EXPECT_EQ(Difference(button->GetBitmap().ConvertToImage(), ImageFile("welcome-button.png")),
                  "")
            << button->GetLabel();
    }
}

TEST_F(ButtonPictureTest, TheReaderDialogsOkShowsTheCheckMarkAndItsCancelTheCross)
{
    ASSERT_TRUE(StartKelvane());

    wxTEST_DIALOG(
        MainWindowTestAccess().ChooseMenu(ID_MENU_CARD_READER),
        RunModal<MyReaderSelectionDlg>().Then([](MyReaderSelectionDlg& dialog) {
            const wxButton* ok = StandardButton(dialog, wxID_OK);
            const wxButton* cancel = StandardButton(dialog, wxID_CANCEL);
            ASSERT_NE(ok, nullptr);
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(Difference(ok->GetBitmap().ConvertToImage(), ImageFile("ok.png")), "");
            EXPECT_EQ(Difference(cancel->GetBitmap().ConvertToImage(), ImageFile("cancel.png")),
                      "");
            PressButton(*StandardButton(dialog, wxID_CANCEL));
        }));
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

// The window manager picks the icon of the size it draws: on a screen of twice the density
// the larger, which is the emblem drawn at 64 pixels, not the smaller blown up.
TEST_F(WindowIconTest, TheMainWindowOffersTheEmblemAtBothSizes)
{
    ASSERT_TRUE(StartKelvane());
    const wxIconBundle& icons = Window().GetIcons();

    ASSERT_EQ(icons.GetIconCount(), 2u);
    EXPECT_TRUE(icons.GetIconOfExactSize(wxSize(32, 32)).IsSameAs(GetAppIcon()));
    const wxIcon large = icons.GetIconOfExactSize(wxSize(64, 64));
    ASSERT_TRUE(large.IsOk());
    EXPECT_TRUE(large.IsSameAs(GetAppIcons().GetIconOfExactSize(wxSize(64, 64))));

    const wxImage drawn{wxBitmap(large).ConvertToImage()};
    EXPECT_TRUE(drawn.IsTransparent(0, 0));
    EXPECT_FALSE(drawn.IsTransparent(32, 32));
    EXPECT_EQ(Difference(drawn, ImageFile("about-emblem@2x.ico")), "");
}

} // namespace
