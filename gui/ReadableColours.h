#pragma once

#include <wx/colour.h>

// Colours that read whatever the desktop's theme: where the program forces one colour, the
// colour drawn on it must stand out from it by the contrast that WCAG asks of text.

// WCAG's least contrast for text of normal size.
constexpr double kReadableContrast = 4.5;

// WCAG's relative luminance of an sRGB colour: 0 for black, 1 for white.
double RelativeLuminance(const wxColour& colour);

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double ContrastRatio(const wxColour& first, const wxColour& second);

// The colour itself where it reads on the background; otherwise the same colour mixed with
// white (on a dark background) or with black (on a light one), just enough to read.
wxColour ReadableOn(const wxColour& wanted, const wxColour& background);

// The text colour for a background that the program forces: the theme's text colour where it
// reads there, otherwise black or white, whichever stands out more.
wxColour TextColourOn(const wxColour& background, const wxColour& themeText);
