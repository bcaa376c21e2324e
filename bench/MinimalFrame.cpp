// The toolkit's floor for start-up and memory: the least a wxWidgets program with Kelvane's
// shape of window does. A 600 x 600 frame with two menus, a notebook of two pages, the
// second holding a notebook of three pages with six read-only fields each, and a status
// bar. No settings, no log, no pictures, no catalogs: what is left is the toolkit's own cost.

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

constexpr int kFieldsPerPage = 6;
constexpr int kNestedPages = 3;

wxPanel* MakeFieldsPage(wxNotebook* notebook)
{
    auto* page = new wxPanel(notebook);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (int field = 0; field < kFieldsPerPage; ++field)
        sizer->Add(new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY),
                   0, wxEXPAND | wxALL, 5);
    page->SetSizer(sizer);
    return page;
}

wxMenuBar* MakeMenuBar()
{
    auto* menuBar = new wxMenuBar;
    auto* first = new wxMenu;
    first->Append(wxID_ANY, "First item");
    first->AppendSeparator();
    first->Append(wxID_EXIT, "Exit");
    menuBar->Append(first, "First");
    auto* second = new wxMenu;
    second->Append(wxID_ANY, "Second item");
    second->Append(wxID_ABOUT, "About");
    menuBar->Append(second, "Second");
    return menuBar;
}

class MinimalFrame : public wxFrame
{
public:
    MinimalFrame()
        : wxFrame(nullptr, wxID_ANY, "Minimal frame", wxDefaultPosition, wxSize(600, 600))
    {
        auto* outer = new wxNotebook(this, wxID_ANY);
        outer->AddPage(new wxPanel(outer), "First page", true);

        auto* holder = new wxPanel(outer);
        // Sized from the start: a notebook on a page not shown yet would otherwise be laid
        // out at nothing, which GTK complains about.
        auto* nested = new wxNotebook(holder, wxID_ANY, wxDefaultPosition, wxSize(560, 460));
        for (int page = 0; page < kNestedPages; ++page)
            nested->AddPage(MakeFieldsPage(nested), wxString::Format("Page %d", page + 1),
                            page == 0);
        auto* holderSizer = new wxBoxSizer(wxVERTICAL);
        holderSizer->Add(nested, 1, wxEXPAND);
        holder->SetSizer(holderSizer);
        outer->AddPage(holder, "Second page");

        SetMenuBar(MakeMenuBar());
        CreateStatusBar(1);
        SetSizeHints(wxSize(600, 600), wxSize(600, 600));
    }
};

class MinimalApp : public wxApp
{
public:
    bool OnInit() override
    {
        auto* frame = new MinimalFrame;
        frame->Centre(wxBOTH);
        frame->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(MinimalApp);
