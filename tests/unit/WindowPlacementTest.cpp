// Where a window goes on its display: centred where it fits, and where it does not, starting
// where the room starts, so that its title bar and the top of its content stay on the screen.

#include <ostream>

#include <gtest/gtest.h>

#include "gui/WindowPlacement.h"

namespace {

struct PlacementCase
{
    const char* name;
    wxSize window;
    wxRect clientArea;
    wxPoint expected;
};

std::ostream& operator<<(std::ostream& out, const PlacementCase& c)
{
    return out << c.name;
}

class WindowPlacementTest : public testing::TestWithParam<PlacementCase>
{
};

TEST_P(WindowPlacementTest, KeepsTheTopLeftCornerInTheClientArea)
{
    const PlacementCase& c = GetParam();
    const wxPoint place = PlaceInClientArea(c.window, c.clientArea);
    EXPECT_EQ(place, c.expected);
    EXPECT_TRUE(c.clientArea.Contains(place)) << place.x << "," << place.y;
}

// A test display of 1280 x 1024 holds 640 x 512 of the toolkit's pixels at twice the density.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowPlacementTest,
    testing::Values(
        PlacementCase{"FitsCentred", {600, 600}, {0, 0, 1280, 1024}, {340, 212}},
        PlacementCase{"FitsBelowAPanel", {600, 600}, {0, 27, 1280, 997}, {340, 225}},
        PlacementCase{"OddRoomLeftRoundsDown", {601, 601}, {0, 0, 1280, 1024}, {339, 211}},
        PlacementCase{"AsLargeAsTheArea", {640, 512}, {0, 0, 640, 512}, {0, 0}},
        PlacementCase{"TallerByOnePixel", {600, 513}, {0, 0, 640, 512}, {20, 0}},
        PlacementCase{"TallerAtTwiceTheDensity", {600, 618}, {0, 0, 640, 512}, {20, 0}},
        PlacementCase{"TallerBelowAPanel", {600, 618}, {0, 32, 640, 480}, {20, 32}},
        PlacementCase{"WiderOnly", {800, 400}, {0, 0, 640, 512}, {0, 56}},
        PlacementCase{"LargerBothWays", {1001, 765}, {0, 0, 640, 512}, {0, 0}},
        PlacementCase{"SecondDisplayFits", {600, 600}, {1280, 0, 1920, 1080}, {1940, 240}},
        PlacementCase{"SecondDisplayTaller", {600, 1200}, {1280, 0, 1920, 1080}, {1940, 0}},
        PlacementCase{
            "DisplayLeftOfTheFirstWider", {2000, 600}, {-1920, 0, 1920, 1080}, {-1920, 240}}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

// A dialog centred over its parent moves only in a direction in which it is larger than the
// area; wxWidgets' centring leaves such a dialog with its end on the screen and its start off.
struct PlacedCase
{
    const char* name;
    wxRect placed;
    wxRect clientArea;
    wxPoint expected;
};

std::ostream& operator<<(std::ostream& out, const PlacedCase& c)
{
    return out << c.name;
}

class PlacedWindowTest : public testing::TestWithParam<PlacedCase>
{
};

TEST_P(PlacedWindowTest, MovesOnlyWhereItIsLargerThanTheClientArea)
{
    const PlacedCase& c = GetParam();
    EXPECT_EQ(KeepTheStartInClientArea(c.placed, c.clientArea), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, PlacedWindowTest,
    testing::Values(
        PlacedCase{"FitsStays", {100, 50, 346, 230}, {0, 0, 640, 512}, {100, 50}},
        PlacedCase{"FitsOffCentreStays", {5, 300, 346, 200}, {0, 0, 640, 512}, {5, 300}},
        PlacedCase{"TallerWithItsEndOnTheScreen", {6, -2, 628, 514}, {0, 0, 640, 512}, {6, 0}},
        PlacedCase{"TallerBelowAPanel", {20, -106, 600, 618}, {0, 32, 640, 480}, {20, 32}},
        PlacedCase{"WiderOnly", {-30, 100, 700, 300}, {0, 0, 640, 512}, {0, 100}},
        PlacedCase{"LargerBothWays", {-361, -253, 1001, 765}, {0, 0, 640, 512}, {0, 0}},
        PlacedCase{
            "SecondDisplayTaller", {1900, -50, 600, 1200}, {1280, 0, 1920, 1080}, {1900, 0}}),
    [](const testing::TestParamInfo<PlacedCase>& info) { return info.param.name; });

} // namespace
