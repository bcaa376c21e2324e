/*
 * Measures colour contrast and picks colours that reach kReadableContrast. Channels are made
 * linear and weighted into a luminance, and two luminances give the ratio on which both choosers
 * decide. ReadableOn moves the wanted colour stepwise towards black or white, while TextColourOn
 * jumps straight to one.
 */
#include "gui/ReadableColours.h"

#include <algorithm>
#include <cmath>

namespace {

double LinearChannel(unsigned char channel)
{
    const double value = channel / 255.0;
    // Near black the sRGB curve is a straight line: channel 10 (0.039) is divided, 11 (0.043)
    // takes the power.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

unsigned char Mix(unsigned char from, unsigned char to, double share)
{
    // The difference is a signed int, so mixing downwards works: 176 towards 0 at 0.25 gives 132.
    return static_cast<unsigned char>(std::lround(from + (to - from) * share));
}

const wxColour kBlack(0, 0, 0);
const wxColour kWhite(255, 255, 255);

} // namespace

double RelativeLuminance(const wxColour& colour)
{
    return 0.2126 * LinearChannel(colour.Red()) + 0.7152 * LinearChannel(colour.Green()) +
           0.0722 * LinearChannel(colour.Blue());
}

double ContrastRatio(const wxColour& first, const wxColour& second)
{
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    // The lighter colour goes on top, so the order of arguments does not matter.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

wxColour ReadableOn(const wxColour& wanted, const wxColour& background)
{
    if (ContrastRatio(wanted, background) >= kReadableContrast)
        return wanted;
    // Towards whichever end stands out more from the background; that end itself reads on
    // any background (at least 4.58:1), so the loop ends there at the latest.
    const wxColour& end =
        ContrastRatio(kWhite, background) >= ContrastRatio(kBlack, background) ? kWhite : kBlack;
    constexpr int kSteps = 100;
    // Step 0 is the wanted colour, already rejected above; step 100 is the end returned below.
    for (int step = 1; step < kSteps; ++step) {
        const double share = static_cast<double>(step) / kSteps;
        const wxColour mixed(Mix(wanted.Red(), end.Red(), share),
                             Mix(wanted.Green(), end.Green(), share),
                             Mix(wanted.Blue(), end.Blue(), share));
        if (ContrastRatio(mixed, background) >= kReadableContrast)
            return mixed;
    }
    return end;
}

wxColour TextColourOn(const wxColour& background, const wxColour& themeText)
{
    if (ContrastRatio(themeText, background) >= kReadableContrast)
        return themeText;
    return ContrastRatio(kBlack, background) >= ContrastRatio(kWhite, background) ? kBlack : kWhite;
}
