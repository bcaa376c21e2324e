#include "DesignedSize.h"

#include <algorithm>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/collpane.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

namespace {

std::string Describe(const wxSize& size)
{
    if (size == wxDefaultSize)
        return "none";
    return std::to_string(size.x) + " x " + std::to_string(size.y);
}

std::string Describe(const wxWindow& control)
{
    std::string text = wxString(control.GetClassInfo()->GetClassName()).utf8_string();
    const wxString label = control.GetLabel();
    if (!label.empty())
        text += " \"" + label.utf8_string() + "\"";
    const wxRect rect = control.GetRect();
    return text + " at " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " (" +
           Describe(rect.GetSize()) + ")";
}

// One direction of one of the window's sizes: the designed value, or more where the content
// needs more, and then just that.
void CheckDirection(const char* what, const char* direction, int actual, int designed, int needed,
                    std::vector<std::string>& faults)
{
    if (actual == std::max(designed, needed))
        return;
    const std::string values = std::string(what) + "'s " + direction + " is " +
                               std::to_string(actual) + ", designed " + std::to_string(designed) +
                               ", the content needs " + std::to_string(needed);
    if (actual < designed)
        faults.push_back(values + ": smaller than designed");
    else if (needed <= designed)
        faults.push_back(values + ": larger than designed, yet the content fits the design");
    else if (actual < needed)
        faults.push_back(values + ": smaller than the content needs");
    else
        faults.push_back(values + ": larger than the content needs");
}

void CheckSize(const char* what, const wxSize& actual, const wxSize& designed, const wxSize& needed,
               bool contentFitsTheDesign, std::vector<std::string>& faults)
{
    if (designed == wxDefaultSize) {
        // None in the design: the window may have one only where it had to grow.
        if (actual == wxDefaultSize)
            return;
        const std::string values = std::string(what) + " is " + Describe(actual) +
                                   ", designed none, the content needs " + Describe(needed);
        if (contentFitsTheDesign)
            faults.push_back(values + ": set although the content fits the designed size");
        else if (actual != needed)
            faults.push_back(values + ": not what the content needs");
        return;
    }
    CheckDirection(what, "width", actual.x, designed.x, needed.x, faults);
    CheckDirection(what, "height", actual.y, designed.y, needed.y, faults);
}

// The size of what a label shows: its text in its font, line by line.
wxSize TextSize(const wxStaticText& label)
{
    return label.GetTextExtent(label.GetLabelText());
}

// A control is cut off where it sticks out of its parent, or where it is given less room than
// its smallest size.
void CheckInside(wxWindow& parent, bool topLevel, std::vector<std::string>& faults)
{
    wxRect room(wxPoint(0, 0), parent.GetClientSize());
    // A GTK notebook has no window of its own: its pages are placed in its parent's. Those
    // not chosen are hidden, and laid out as they will be shown.
    const bool notebook = dynamic_cast<wxBookCtrlBase*>(&parent) != nullptr;
    if (notebook)
        room = parent.GetRect();
    // A closed section (About's Developers) shows none of what it holds, which is given no
    // room until the section opens.
    if (const auto* section = dynamic_cast<wxCollapsiblePane*>(&parent);
        section && section->IsCollapsed())
        return;
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel() || !(child->IsShown() || notebook))
            continue;
        // The frame's bars lie around its client area, not in it.
        if (topLevel && (dynamic_cast<wxMenuBar*>(child) || dynamic_cast<wxStatusBar*>(child)))
            continue;
        if (!room.Contains(child->GetRect()))
            faults.push_back(Describe(*child) + " sticks out of its parent's " +
                             Describe(room.GetSize()));
        wxSize smallest = child->GetEffectiveMinSize();
        if (const auto* label = dynamic_cast<wxStaticText*>(child))
            smallest.IncTo(TextSize(*label));
        const wxSize size = child->GetSize();
        if (size.x < smallest.x || size.y < smallest.y)
            faults.push_back(Describe(*child) + " is smaller than its " + Describe(smallest));
        CheckInside(*child, false, faults);
    }
}

} // namespace

wxSize SizeTheContentNeeds(wxTopLevelWindow& window)
{
    const wxSize frame = window.GetSize() - window.GetClientSize();
    return frame + window.GetSizer()->GetMinSize();
}

testing::AssertionResult HasItsDesignedSizeUnlessTheContentNeedsMore(wxTopLevelWindow& window,
                                                                     const DesignedSize& designed)
{
    if (window.GetSizer() == nullptr)
        return testing::AssertionFailure() << "the window has no sizer to measure its content by";
    const wxSize needed = SizeTheContentNeeds(window);
    const bool fits = needed.x <= designed.size.x && needed.y <= designed.size.y;
    std::vector<std::string> faults;
    CheckSize("the size", window.GetSize(), designed.size, needed, fits, faults);
    CheckSize("the smallest size", window.GetMinSize(), designed.minimum, needed, fits, faults);
    CheckSize("the largest size", window.GetMaxSize(), designed.maximum, needed, fits, faults);
    CheckInside(window, true, faults);
    if (faults.empty())
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "the window of " << Describe(window.GetSize()) << ", designed "
            << Describe(designed.size) << ", content needing " << Describe(needed) << ":";
    for (const std::string& fault : faults)
        failure << "\n  " << fault;
    return failure;
}
