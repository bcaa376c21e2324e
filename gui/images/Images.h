#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>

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

// The same pictures as the controls take them: the bitmap above, and the drawing rendered at
// twice its size for a screen of twice the density, where the control shows it at the same
// size on the screen and sharp. A bundle's default size is its bitmap's above. The larger
// rendering is decoded when the toolkit first asks for it, once, so an ordinary screen never
// decodes it; each bundle is made once, too.
const wxBitmapBundle& GetWelcomeBannerBundle();
const wxBitmapBundle& GetWelcomeBannerLatvianBundle();
const wxBitmapBundle& GetWelcomeButtonBundle();
const wxBitmapBundle& GetCardReaderIconBundle();
const wxBitmapBundle& GetEnglishIconBundle();
const wxBitmapBundle& GetLatvianIconBundle();
const wxBitmapBundle& GetExitIconBundle();
const wxBitmapBundle& GetHelpContentsIconBundle();
const wxBitmapBundle& GetLogsIconBundle();
const wxBitmapBundle& GetAboutIconBundle();
const wxBitmapBundle& GetOkButtonBundle();
const wxBitmapBundle& GetCancelButtonBundle();
const wxBitmapBundle& GetPinPadBundle();
const wxBitmapBundle& GetAboutLogoBundle();
const wxBitmapBundle& GetAboutEmblemBundle();

// The main window's icon, 32 x 32, as XPM lines, and decoded once like the pictures above:
// every main window (a new one comes with each change of language) shares it.
extern const char* const appIconXpm[];
const wxIcon& GetAppIcon();
// The window icon at 32 x 32 and, for a screen of twice the density, the emblem drawn at
// 64 x 64 (the About emblem's larger rendering), for the window manager to choose from; made
// once, like the pictures.
const wxIconBundle& GetAppIcons();

// How many image files have been decoded so far in this run: each adds one, once.
int DecodedImageCount();
