#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

// Every picture the program shows, compiled in from the image files beside this header. Each
// getter decodes its picture on the first call and hands out the same bitmap afterwards; the
// image handlers must be registered before the first.
const wxBitmap& GetWelcomeBannerBitmap();        // 398 x 107
const wxBitmap& GetWelcomeBannerLatvianBitmap(); // 398 x 107
const wxBitmap& GetWelcomeButtonBitmap();        // 100 x 32
const wxBitmap& GetCardReaderIcon();             // 16 x 16
const wxBitmap& GetEnglishIcon();                // 16 x 16
const wxBitmap& GetLatvianIcon();                // 16 x 16
const wxBitmap& GetExitIcon();                   // 16 x 16
const wxBitmap& GetHelpContentsIcon();           // 16 x 16
const wxBitmap& GetLogsIcon();                   // 16 x 16
const wxBitmap& GetAboutIcon();                  // 16 x 16
const wxBitmap& GetOkButtonBitmap();             // 24 x 24
const wxBitmap& GetCancelButtonBitmap();         // 24 x 24
const wxBitmap& GetPinPadBitmap();               // 32 x 32
const wxBitmap& GetAboutLogoBitmap();            // 160 x 48
const wxBitmap& GetAboutEmblemBitmap();          // 32 x 32

// The main window's icon, 32 x 32, as XPM lines, and decoded once like the pictures above:
// every main window (a new one comes with each change of language) shares it.
extern const char* const appIconXpm[];
const wxIcon& GetAppIcon();

// How many pictures have been decoded so far in this run: each getter adds one, once.
int DecodedImageCount();
