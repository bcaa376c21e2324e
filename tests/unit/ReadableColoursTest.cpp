// The colours the window forces must read on the theme's: WCAG's contrast of 4.5:1 for text.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "gui/ReadableColours.h"

namespace {

const wxColour kProgramRed(145, 0, 2);
const wxColour kWhite(255, 255, 255);
const wxColour kBlack(0, 0, 0);

TEST(ReadableColoursTest, ContrastFollowsWcag)
{
    EXPECT_DOUBLE_EQ(0.0, RelativeLuminance(kBlack));
    EXPECT_DOUBLE_EQ(1.0, RelativeLuminance(kWhite));
    EXPECT_NEAR(21.0, ContrastRatio(kBlack, kWhite), 1e-9);
    EXPECT_NEAR(21.0, ContrastRatio(kWhite, kBlack), 1e-9);
    EXPECT_NEAR(1.0, ContrastRatio(kProgramRed, kProgramRed), 1e-9);
    // Values from WCAG's formula worked by hand: the channels below 0.04045 are linear.
    EXPECT_NEAR(0.0602, RelativeLuminance(kProgramRed), 1e-4);
    EXPECT_NEAR(9.52, ContrastRatio(kProgramRed, kWhite), 0.01);
    EXPECT_NEAR(4.54, ContrastRatio(wxColour(118, 118, 118), kWhite), 0.01);
}

struct RedCase
{
    const char* name;
    wxColour background;
    bool keepsRed;
};

std::ostream& operator<<(std::ostream& out, const RedCase& c)
{
    return out << c.name;
}

class WelcomeRedTest : public testing::TestWithParam<RedCase>
{
};

TEST_P(WelcomeRedTest, ReadsOnTheWindow)
{
    const RedCase& c = GetParam();
    const wxColour red = ReadableOn(kProgramRed, c.background);
    EXPECT_GE(ContrastRatio(red, c.background), kReadableContrast);
    if (c.keepsRed) {
        EXPECT_EQ(kProgramRed, red);
    } else {
        EXPECT_NE(kProgramRed, red);
        // Still a red: lighter, not another colour and not white.
        EXPECT_GT(red.Red(), kProgramRed.Red());
        EXPECT_GT(red.Red(), red.Green() + 60);
        EXPECT_GT(red.Red(), red.Blue() + 60);
        // Just enough lighter: one step less would not read.
        EXPECT_LT(ContrastRatio(red, c.background), kReadableContrast + 0.2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Themes, WelcomeRedTest,
    testing::Values(RedCase{"white_window", kWhite, true},
                    RedCase{"adwaita_light_window", wxColour(246, 245, 244), true},
                    RedCase{"adwaita_dark_window", wxColour(45, 45, 45), false},
                    RedCase{"adwaita_dark_headerbar", wxColour(53, 53, 53), false},
                    RedCase{"black_window", kBlack, false}),
    [](const testing::TestParamInfo<RedCase>& info) { return std::string(info.param.name); });

TEST(ReadableColoursTest, DarkRedOnALightBackgroundGetsDarker)
{
    // A light red on a light band is pushed towards black, not towards white.
    const wxColour band(230, 230, 230);
    const wxColour red = ReadableOn(wxColour(250, 120, 120), band);
    EXPECT_GE(ContrastRatio(red, band), kReadableContrast);
    EXPECT_LT(red.Red(), 250);
}

struct TextCase
{
    const char* name;
    wxColour background;
    wxColour themeText;
    wxColour expected;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c)
{
    return out << c.name;
}

class FieldTextTest : public testing::TestWithParam<TextCase>
{
};

TEST_P(FieldTextTest, ReadsOnTheForcedBackground)
{
    const TextCase& c = GetParam();
    const wxColour text = TextColourOn(c.background, c.themeText);
    EXPECT_EQ(c.expected, text);
    EXPECT_GE(ContrastRatio(text, c.background), kReadableContrast);
}

INSTANTIATE_TEST_SUITE_P(
    Themes, FieldTextTest,
    testing::Values(
        // A light theme's own text stays, so the fields look as they always did.
        TextCase{"light_theme_on_white", kWhite, wxColour(46, 52, 54), wxColour(46, 52, 54)},
        TextCase{"black_on_white", kWhite, kBlack, kBlack},
        // A dark theme's light text on the white field becomes black.
        TextCase{"dark_theme_on_white", kWhite, wxColour(238, 238, 236), kBlack},
        TextCase{"white_on_white", kWhite, kWhite, kBlack},
        // A heading band that the theme made dark takes white text where its own does not read.
        TextCase{"dark_band_dark_text", wxColour(40, 40, 40), wxColour(60, 60, 60), kWhite},
        TextCase{"dark_band_light_text", wxColour(40, 40, 40), wxColour(238, 238, 236),
                 wxColour(238, 238, 236)}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

} // namespace
