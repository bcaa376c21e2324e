#include "gui/images/Images.h"

#include <span>

#include <wx/image.h>
#include <wx/mstream.h>

const char* const appIconXpm[] = {
#include "gui/images/AppIcon.xpm.inc"
};

// The bytes of the image files, compiled in by the build (gui/images/CMakeLists.txt).
namespace embedded {
extern const std::span<const unsigned char> welcomeBanner;
extern const std::span<const unsigned char> welcomeBannerLatvian;
extern const std::span<const unsigned char> welcomeButton;
extern const std::span<const unsigned char> cardReader;
extern const std::span<const unsigned char> english;
extern const std::span<const unsigned char> latvian;
extern const std::span<const unsigned char> exit;
extern const std::span<const unsigned char> helpContents;
extern const std::span<const unsigned char> logs;
extern const std::span<const unsigned char> about;
extern const std::span<const unsigned char> ok;
extern const std::span<const unsigned char> cancel;
extern const std::span<const unsigned char> pinPad;
extern const std::span<const unsigned char> aboutLogo;
extern const std::span<const unsigned char> aboutEmblem;
} // namespace embedded

namespace {

int g_decodedImages = 0;

wxBitmap Decode(std::span<const unsigned char> bytes, wxBitmapType type)
{
    ++g_decodedImages;
    // The stream reads the compiled-in bytes where they are.
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    return wxBitmap(wxImage(stream, type, -1));
}

// One bitmap per image file, decoded by whichever getter asks first; the static's guarded
// initialisation keeps it to once even should two threads ask at the same time.
template <const std::span<const unsigned char>& bytes, wxBitmapType type = wxBITMAP_TYPE_PNG>
const wxBitmap& Picture()
{
    static const wxBitmap bitmap = Decode(bytes, type);
    return bitmap;
}

} // namespace

const wxIcon& GetAppIcon()
{
    static const wxIcon icon = [] {
        ++g_decodedImages;
        return wxIcon(appIconXpm);
    }();
    return icon;
}

int DecodedImageCount()
{
    return g_decodedImages;
}

// clang-format off
const wxBitmap& GetWelcomeBannerBitmap()        { return Picture<embedded::welcomeBanner>(); }
const wxBitmap& GetWelcomeBannerLatvianBitmap() { return Picture<embedded::welcomeBannerLatvian>(); }
const wxBitmap& GetWelcomeButtonBitmap()        { return Picture<embedded::welcomeButton>(); }
const wxBitmap& GetCardReaderIcon()             { return Picture<embedded::cardReader>(); }
const wxBitmap& GetEnglishIcon()                { return Picture<embedded::english>(); }
const wxBitmap& GetLatvianIcon()                { return Picture<embedded::latvian>(); }
const wxBitmap& GetExitIcon()                   { return Picture<embedded::exit>(); }
const wxBitmap& GetHelpContentsIcon()           { return Picture<embedded::helpContents>(); }
const wxBitmap& GetLogsIcon()                   { return Picture<embedded::logs>(); }
const wxBitmap& GetAboutIcon()                  { return Picture<embedded::about>(); }
const wxBitmap& GetOkButtonBitmap()             { return Picture<embedded::ok>(); }
const wxBitmap& GetCancelButtonBitmap()         { return Picture<embedded::cancel>(); }
const wxBitmap& GetPinPadBitmap()               { return Picture<embedded::pinPad>(); }
const wxBitmap& GetAboutLogoBitmap()            { return Picture<embedded::aboutLogo>(); }
const wxBitmap& GetAboutEmblemBitmap()          { return Picture<embedded::aboutEmblem, wxBITMAP_TYPE_ICO>(); }
// clang-format on
