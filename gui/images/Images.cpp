#include "gui/images/Images.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <memory>
#include <wx/brush.h>
#include <wx/pen.h>

#include <wx/graphics.h>
#include <wx/image.h>

const char* const appIconXpm[] = {
#include "gui/images/AppIcon.xpm.inc"
};

namespace {

const wxColour kDarkRed(145, 0, 2);
const wxColour kGold(212, 160, 23);
const wxColour kPaleGold(242, 211, 107);
const wxColour kBannerBackground(30, 30, 40);

// Draws a picture with transparency on a transparent canvas of the given size.
wxBitmap Draw(int width, int height, const std::function<void(wxGraphicsContext&)>& paint)
{
    wxImage image(width, height);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), width * height, 0);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        paint(*gc);
    } // the context writes into the image when it goes
    return wxBitmap(image);
}

void Disc(wxGraphicsContext& gc, double cx, double cy, double r, const wxColour& colour)
{
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(colour));
    gc.DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
}

void Emblem(wxGraphicsContext& gc, double cx, double cy, double r)
{
    Disc(gc, cx, cy, r, wxColour(122, 90, 16));
    Disc(gc, cx, cy, r * 0.86, kGold);
    Disc(gc, cx, cy, r * 0.45, kPaleGold);
    Disc(gc, cx, cy, r * 0.16, kDarkRed);
}

wxBitmap Banner(const wxString& greeting)
{
    return Draw(398, 107, [&](wxGraphicsContext& gc) {
        gc.SetPen(wxPen(kDarkRed, 4));
        gc.SetBrush(wxBrush(kBannerBackground));
        gc.DrawRectangle(2, 2, 394, 103);
        Emblem(gc, 56, 53.5, 38);
        gc.SetFont(wxFont(13, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL),
                   *wxWHITE);
        gc.DrawText(greeting, 112, 24);
        gc.SetFont(wxFont(22, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD),
                   kPaleGold);
        gc.DrawText("Orvanta Kelvane", 112, 48);
    });
}

wxBitmap Flag(const wxColour& top, const wxColour& middle, const wxColour& bottom,
              double middleHeight)
{
    return Draw(16, 16, [&](wxGraphicsContext& gc) {
        gc.SetPen(*wxTRANSPARENT_PEN);
        const double bandHeight = (12 - middleHeight) / 2;
        gc.SetBrush(wxBrush(top));
        gc.DrawRectangle(0, 2, 16, bandHeight);
        gc.SetBrush(wxBrush(middle));
        gc.DrawRectangle(0, 2 + bandHeight, 16, middleHeight);
        gc.SetBrush(wxBrush(bottom));
        gc.DrawRectangle(0, 2 + bandHeight + middleHeight, 16, bandHeight);
    });
}

wxBitmap Cross(int size, const wxColour& background, const wxColour& stroke)
{
    return Draw(size, size, [&](wxGraphicsContext& gc) {
        const double s = size;
        if (background.IsOk()) {
            gc.SetPen(*wxTRANSPARENT_PEN);
            gc.SetBrush(wxBrush(background));
            gc.DrawRoundedRectangle(0.5, 0.5, s - 1, s - 1, s / 6);
        }
        gc.SetPen(wxPen(stroke, std::max(2.0, s / 8)));
        gc.StrokeLine(s * 0.28, s * 0.28, s * 0.72, s * 0.72);
        gc.StrokeLine(s * 0.72, s * 0.28, s * 0.28, s * 0.72);
    });
}

} // namespace

const wxBitmap& GetWelcomeBannerBitmap()
{
    static const wxBitmap bitmap = Banner("Welcome to");
    return bitmap;
}

const wxBitmap& GetWelcomeBannerLatvianBitmap()
{
    static const wxBitmap bitmap = Banner(wxString::FromUTF8("Laipni lūdzam"));
    return bitmap;
}

const wxBitmap& GetWelcomeButtonBitmap()
{
    static const wxBitmap bitmap = Draw(100, 32, [](wxGraphicsContext& gc) {
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.SetBrush(wxBrush(kDarkRed));
        wxGraphicsPath arrow = gc.CreatePath();
        arrow.MoveToPoint(86, 14);
        arrow.AddLineToPoint(96, 21);
        arrow.AddLineToPoint(86, 28);
        arrow.CloseSubpath();
        gc.FillPath(arrow);
    });
    return bitmap;
}

const wxBitmap& GetCardReaderIcon()
{
    static const wxBitmap bitmap = Draw(16, 16, [](wxGraphicsContext& gc) {
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.SetBrush(wxBrush(wxColour(90, 90, 100)));
        for (int tooth = 0; tooth < 8; ++tooth) {
            const double angle = tooth * M_PI / 4;
            gc.DrawEllipse(8 + 5.5 * std::cos(angle) - 1.6, 8 + 5.5 * std::sin(angle) - 1.6, 3.2,
                           3.2);
        }
        Disc(gc, 8, 8, 5.2, wxColour(90, 90, 100));
        Disc(gc, 8, 8, 2, wxColour(230, 230, 235));
    });
    return bitmap;
}

const wxBitmap& GetEnglishIcon()
{
    static const wxBitmap bitmap = Draw(16, 16, [](wxGraphicsContext& gc) {
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.SetBrush(wxBrush(wxColour(1, 33, 105)));
        gc.DrawRectangle(0, 2, 16, 12);
        gc.SetPen(wxPen(*wxWHITE, 3));
        gc.StrokeLine(0, 2, 16, 14);
        gc.StrokeLine(16, 2, 0, 14);
        gc.StrokeLine(8, 2, 8, 14);
        gc.StrokeLine(0, 8, 16, 8);
        gc.SetPen(wxPen(wxColour(200, 16, 46), 1.5));
        gc.StrokeLine(8, 2, 8, 14);
        gc.StrokeLine(0, 8, 16, 8);
    });
    return bitmap;
}

const wxBitmap& GetLatvianIcon()
{
    static const wxBitmap bitmap =
        Flag(wxColour(158, 48, 57), *wxWHITE, wxColour(158, 48, 57), 2.4);
    return bitmap;
}

const wxBitmap& GetExitIcon()
{
    static const wxBitmap bitmap = Cross(16, wxColour(200, 30, 30), *wxWHITE);
    return bitmap;
}

const wxBitmap& GetHelpContentsIcon()
{
    static const wxBitmap bitmap = Draw(16, 16, [](wxGraphicsContext& gc) {
        Disc(gc, 8, 8, 7.5, wxColour(220, 40, 40));
        gc.SetPen(wxPen(*wxWHITE, 3));
        for (int quarter = 0; quarter < 4; ++quarter) {
            const double angle = M_PI / 4 + quarter * M_PI / 2;
            gc.StrokeLine(8 + 3 * std::cos(angle), 8 + 3 * std::sin(angle),
                          8 + 7.5 * std::cos(angle), 8 + 7.5 * std::sin(angle));
        }
        Disc(gc, 8, 8, 3.2, wxColour(0, 0, 0, 0));
        gc.SetPen(wxPen(wxColour(120, 20, 20), 1));
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        gc.DrawEllipse(4.8, 4.8, 6.4, 6.4);
    });
    return bitmap;
}

const wxBitmap& GetLogsIcon()
{
    static const wxBitmap bitmap = Draw(16, 16, [](wxGraphicsContext& gc) {
        gc.SetPen(wxPen(wxColour(70, 70, 70), 1.5));
        for (int line = 0; line < 5; ++line)
            gc.StrokeLine(2, 3 + line * 2.6, line % 2 ? 11 : 14, 3 + line * 2.6);
    });
    return bitmap;
}

const wxBitmap& GetAboutIcon()
{
    static const wxBitmap bitmap = Draw(16, 16, [](wxGraphicsContext& gc) {
        Disc(gc, 8, 8, 7.5, wxColour(40, 90, 200));
        gc.SetFont(wxFont(8, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD), *wxWHITE);
        double w, h;
        gc.GetTextExtent("i", &w, &h);
        gc.DrawText("i", 8 - w / 2, 8 - h / 2);
    });
    return bitmap;
}

const wxBitmap& GetOkButtonBitmap()
{
    static const wxBitmap bitmap = Draw(24, 24, [](wxGraphicsContext& gc) {
        gc.SetPen(wxPen(wxColour(30, 150, 50), 4));
        gc.StrokeLine(4, 13, 10, 19);
        gc.StrokeLine(10, 19, 20, 5);
    });
    return bitmap;
}

const wxBitmap& GetCancelButtonBitmap()
{
    static const wxBitmap bitmap = Cross(24, wxColour(), wxColour(210, 30, 30));
    return bitmap;
}

const wxBitmap& GetPinPadBitmap()
{
    static const wxBitmap bitmap = Draw(32, 32, [](wxGraphicsContext& gc) {
        gc.SetPen(wxPen(wxColour(40, 40, 40), 1));
        gc.SetBrush(wxBrush(wxColour(80, 80, 90)));
        gc.DrawRoundedRectangle(5, 1, 22, 30, 4);
        gc.SetBrush(wxBrush(wxColour(150, 200, 150)));
        gc.DrawRectangle(8, 4, 16, 6);
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.SetBrush(wxBrush(wxColour(230, 230, 230)));
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                gc.DrawRectangle(8.5 + column * 5.5, 12.5 + row * 4.5, 4, 3);
    });
    return bitmap;
}

const wxBitmap& GetAboutLogoBitmap()
{
    static const wxBitmap bitmap = Draw(160, 48, [](wxGraphicsContext& gc) {
        gc.SetFont(wxFont(20, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD), *wxBLACK);
        gc.DrawText("ORVANTA", 18, 8);
    });
    return bitmap;
}

const wxBitmap& GetAboutEmblemBitmap()
{
    static const wxBitmap bitmap =
        Draw(32, 32, [](wxGraphicsContext& gc) { Emblem(gc, 16, 16, 15.5); });
    return bitmap;
}
