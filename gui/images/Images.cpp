#include "gui/images/Images.h"

#include <span>

#include <wx/image.h>
#include <wx/mstream.h>

const char* const appIconXpm[] = {
#include "gui/images/AppIcon.xpm.inc"
};

// The bytes of the image files, compiled in by the build (gui/images/CMakeLists.txt); the
// names ending in 2x hold the drawings rendered at twice the size.
namespace embedded {
#define KELVANE_EMBEDDED_PICTURE(name)                                                             \
    extern const std::span<const unsigned char> name;                                              \
    extern const std::span<const unsigned char> name##2x;
KELVANE_EMBEDDED_PICTURE(welcomeBanner)
KELVANE_EMBEDDED_PICTURE(welcomeBannerLatvian)
KELVANE_EMBEDDED_PICTURE(welcomeButton)
KELVANE_EMBEDDED_PICTURE(cardReader)
KELVANE_EMBEDDED_PICTURE(english)
KELVANE_EMBEDDED_PICTURE(latvian)
KELVANE_EMBEDDED_PICTURE(exit)
KELVANE_EMBEDDED_PICTURE(helpContents)
KELVANE_EMBEDDED_PICTURE(logs)
KELVANE_EMBEDDED_PICTURE(about)
KELVANE_EMBEDDED_PICTURE(ok)
KELVANE_EMBEDDED_PICTURE(cancel)
KELVANE_EMBEDDED_PICTURE(pinPad)
KELVANE_EMBEDDED_PICTURE(aboutLogo)
KELVANE_EMBEDDED_PICTURE(aboutEmblem)
#undef KELVANE_EMBEDDED_PICTURE
} // namespace embedded

namespace {

int g_decodedImages = 0;

wxBitmap Decode(std::span<const unsigned char> bytes, wxBitmapType type, int scale)
{
    ++g_decodedImages;
    // The stream reads the compiled-in bytes where they are.
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxBitmap bitmap(wxImage(stream, type, -1));
    // A rendering for a denser screen says so: the toolkit draws it at the size of the
    // ordinary one, and a bitmap that says so already is handed on as it is rather than
    // copied to be marked.
    bitmap.SetScaleFactor(scale);
    return bitmap;
}

// One bitmap per image file, decoded by whichever getter asks first; the static's guarded
// initialisation keeps it to once even should two threads ask at the same time.
template <const std::span<const unsigned char>& bytes, wxBitmapType type = wxBITMAP_TYPE_PNG,
          int scale = 1>
const wxBitmap& Picture()
{
    static const wxBitmap bitmap = Decode(bytes, type, scale);
    return bitmap;
}

// The renderings at twice the size, drawn on a screen of twice the density.
template <const std::span<const unsigned char>& bytes, wxBitmapType type = wxBITMAP_TYPE_PNG>
const wxBitmap& Picture2x()
{
    return Picture<bytes, type, 2>();
}

using PictureGetter = const wxBitmap& (*)();

// A picture at its size and at twice it. The toolkit asks for the size it needs: the
// ordinary one on an ordinary screen, which is all such a screen ever decodes, and twice it
// on a screen of twice the density, which decodes the larger rendering then. A size between
// or beyond the two (a screen at one and a half, say) is scaled from the nearest larger
// rendering and kept for the next time it is asked for.
class TwoRenderings : public wxBitmapBundleImpl
{
public:
    TwoRenderings(PictureGetter normal, PictureGetter twice)
        : m_normal(normal), m_twice(twice), m_size(normal().GetSize())
    {}

    wxSize GetDefaultSize() const override { return m_size; }

    wxSize GetPreferredBitmapSizeAtScale(double scale) const override
    {
        return DoGetPreferredSize(scale);
    }

    wxBitmap GetBitmap(const wxSize& size) override
    {
        if (size == m_size)
            return m_normal();
        if (size == m_size * 2)
            return m_twice();
        if (!m_scaled.IsOk() || m_scaled.GetSize() != size) {
            m_scaled = size.x > m_size.x || size.y > m_size.y ? m_twice() : m_normal();
            wxBitmap::Rescale(m_scaled, size);
        }
        return m_scaled;
    }

protected:
    double GetNextAvailableScale(size_t& i) const override
    {
        switch (i++) {
        case 0:
            return 1.0;
        case 1:
            return 2.0;
        default:
            return 0.0;
        }
    }

private:
    PictureGetter m_normal;
    PictureGetter m_twice;
    wxSize m_size;
    wxBitmap m_scaled;
};

template <PictureGetter normal, PictureGetter twice> const wxBitmapBundle& Bundle()
{
    static const wxBitmapBundle bundle = wxBitmapBundle::FromImpl(new TwoRenderings(normal, twice));
    return bundle;
}

// The larger renderings, which only the bundles hand out.
// clang-format off
const wxBitmap& WelcomeBanner2x()        { return Picture2x<embedded::welcomeBanner2x>(); }
const wxBitmap& WelcomeBannerLatvian2x() { return Picture2x<embedded::welcomeBannerLatvian2x>(); }
const wxBitmap& WelcomeButton2x()        { return Picture2x<embedded::welcomeButton2x>(); }
const wxBitmap& CardReader2x()           { return Picture2x<embedded::cardReader2x>(); }
const wxBitmap& English2x()              { return Picture2x<embedded::english2x>(); }
const wxBitmap& Latvian2x()              { return Picture2x<embedded::latvian2x>(); }
const wxBitmap& Exit2x()                 { return Picture2x<embedded::exit2x>(); }
const wxBitmap& HelpContents2x()         { return Picture2x<embedded::helpContents2x>(); }
const wxBitmap& Logs2x()                 { return Picture2x<embedded::logs2x>(); }
const wxBitmap& About2x()                { return Picture2x<embedded::about2x>(); }
const wxBitmap& Ok2x()                   { return Picture2x<embedded::ok2x>(); }
const wxBitmap& Cancel2x()               { return Picture2x<embedded::cancel2x>(); }
const wxBitmap& PinPad2x()               { return Picture2x<embedded::pinPad2x>(); }
const wxBitmap& AboutLogo2x()            { return Picture2x<embedded::aboutLogo2x>(); }
const wxBitmap& AboutEmblem2x()          { return Picture2x<embedded::aboutEmblem2x, wxBITMAP_TYPE_ICO>(); }
// clang-format on

} // namespace

const wxIcon& GetAppIcon()
{
    static const wxIcon icon = [] {
        ++g_decodedImages;
        return wxIcon(appIconXpm);
    }();
    return icon;
}

const wxIconBundle& GetAppIcons()
{
    static const wxIconBundle icons = [] {
        wxIconBundle bundle(GetAppIcon());
        // The About dialog's emblem at twice its size is the same drawing at 64 pixels, with
        // all its shades of transparency, which an XPM icon would round away. A window icon
        // counts its pixels as they are: the copy is told so, the About dialog's stays as it is.
        wxBitmap large = AboutEmblem2x();
        large.SetScaleFactor(1.0);
        wxIcon icon;
        icon.CopyFromBitmap(large);
        bundle.AddIcon(icon);
        return bundle;
    }();
    return icons;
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

const wxBitmapBundle& GetWelcomeBannerBundle()        { return Bundle<GetWelcomeBannerBitmap, WelcomeBanner2x>(); }
const wxBitmapBundle& GetWelcomeBannerLatvianBundle() { return Bundle<GetWelcomeBannerLatvianBitmap, WelcomeBannerLatvian2x>(); }
const wxBitmapBundle& GetWelcomeButtonBundle()        { return Bundle<GetWelcomeButtonBitmap, WelcomeButton2x>(); }
const wxBitmapBundle& GetCardReaderIconBundle()       { return Bundle<GetCardReaderIcon, CardReader2x>(); }
const wxBitmapBundle& GetEnglishIconBundle()          { return Bundle<GetEnglishIcon, English2x>(); }
const wxBitmapBundle& GetLatvianIconBundle()          { return Bundle<GetLatvianIcon, Latvian2x>(); }
const wxBitmapBundle& GetExitIconBundle()             { return Bundle<GetExitIcon, Exit2x>(); }
const wxBitmapBundle& GetHelpContentsIconBundle()     { return Bundle<GetHelpContentsIcon, HelpContents2x>(); }
const wxBitmapBundle& GetLogsIconBundle()             { return Bundle<GetLogsIcon, Logs2x>(); }
const wxBitmapBundle& GetAboutIconBundle()            { return Bundle<GetAboutIcon, About2x>(); }
const wxBitmapBundle& GetOkButtonBundle()             { return Bundle<GetOkButtonBitmap, Ok2x>(); }
const wxBitmapBundle& GetCancelButtonBundle()         { return Bundle<GetCancelButtonBitmap, Cancel2x>(); }
const wxBitmapBundle& GetPinPadBundle()               { return Bundle<GetPinPadBitmap, PinPad2x>(); }
const wxBitmapBundle& GetAboutLogoBundle()            { return Bundle<GetAboutLogoBitmap, AboutLogo2x>(); }
const wxBitmapBundle& GetAboutEmblemBundle()          { return Bundle<GetAboutEmblemBitmap, AboutEmblem2x>(); }
// clang-format on
