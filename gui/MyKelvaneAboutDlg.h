#pragma once

#include "gui/KelvaneAboutDlg.h"

// The About dialog's links open their documents in the desktop's programs. Neither handler
// lets the event go on: the toolkit's own action would hand "CHANGES.txt", a name relative
// to nothing, to the browser.
class MyKelvaneAboutDlg : public KelvaneAboutDlg
{
public:
    explicit MyKelvaneAboutDlg(wxWindow* parent);

private:
    void HandleLinkAuthority(wxHyperlinkEvent& event) override;
    void HandleLinkVersionHistory(wxHyperlinkEvent& event) override;
};
