/*
 * Finds the program's main window and lets tests read its controls and act on them. Every lookup
 * goes through Frame(), hence RequireMainWindow(), so no window is remembered between calls and a
 * missing one ends the test with an exception. The pointers and references handed out belong to
 * the window of that moment; fetch them again after anything that replaces the window. Menu
 * actions report a missing or disabled item as a test failure and return without acting.
 */
#include "MainWindowAccess.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/menu.h>

#include <gtk/gtk.h>

#include "DialogInput.h"
#include "GtkPointer.h"
#include "gui/MyKelvaneFrame.h"

MyKelvaneFrame* CurrentMainWindow()
{
    // The application object may not exist yet, or no longer, when a test asks.
    if (!wxTheApp)
        return nullptr;
    auto* frame = dynamic_cast<MyKelvaneFrame*>(wxTheApp->GetTopWindow());
    // Destroying a wx top-level window only queues it for deletion, so a closed frame can stay the
    // top window until idle time. Without these checks a test could get a window on its way out.
    if (!frame || frame->IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(frame))
        return nullptr;
    return frame;
}

MyKelvaneFrame& RequireMainWindow()
{
    MyKelvaneFrame* frame = CurrentMainWindow();
    if (!frame)
        throw std::runtime_error("Kelvane has no main window");
    return *frame;
}

wxNotebook* MainWindowTestAccess::MainNotebook() const
{
    return Frame().m_notebookMain;
}

wxNotebook* MainWindowTestAccess::CertificateNotebook() const
{
    return Frame().m_notebookCertificates;
}

wxPanel* MainWindowTestAccess::WelcomePage() const
{
    return Frame().m_panelWelcome;
}

wxBitmap MainWindowTestAccess::WelcomeBanner() const
{
    return Frame().m_bitmapWelcome->GetBitmap();
}

wxPanel* MainWindowTestAccess::CardInformationPage() const
{
    return Frame().m_panelCardInfo;
}

wxButton* MainWindowTestAccess::ConnectButton() const
{
    return Frame().m_buttonConnect;
}

wxButton* MainWindowTestAccess::HelpButton() const
{
    return Frame().m_buttonHelp;
}

namespace {

// Ciphering leaves the switch for the shared return, which gives the function a value on every
// path. With no default case, compilers can warn when a new page has no kind.
CertificateKind KindOf(CertificatePage page)
{
    switch (page) {
    case CertificatePage::Authentication:
        return CertificateKind::Authentication;
    case CertificatePage::Signature:
        return CertificateKind::Signature;
    case CertificatePage::Ciphering:
        break;
    }
    return CertificateKind::Ciphering;
}

} // namespace

CertificatePageView MainWindowTestAccess::Page(CertificatePage page) const
{
    // This copies the set of pointers, not the controls: the view still refers to the live widgets
    // of the current window.
    const auto controls = *Frame().PageControls(KindOf(page));
    return {controls.page, controls.fields, controls.buttons};
}

wxStaticText* MainWindowTestAccess::ValidityLine(CertificatePage page) const
{
    return Frame().PageControls(KindOf(page))->validity;
}

wxStaticText* MainWindowTestAccess::PinStateLine(CertificatePage page) const
{
    return Frame().PageControls(KindOf(page))->pinState;
}

wxString MainWindowTestAccess::StatusText() const
{
    return Frame().m_statusBar->GetStatusText(0);
}

std::optional<CK_SLOT_ID> MainWindowTestAccess::ConnectedSlot() const
{
    const std::optional<CardConnection>& connection = Frame().m_card.Connection();
    if (!connection)
        return std::nullopt;
    return connection->cardSlot;
}

void MainWindowTestAccess::SetPreferredReader(const wxString& reader)
{
    Frame().m_card.SetPreferredReader(reader);
}

const wxMemoryBuffer& MainWindowTestAccess::CertificateBuffer(CertificatePage page) const
{
    return *Frame().PageControls(KindOf(page))->certificate;
}

CK_FUNCTION_LIST_PTR MainWindowTestAccess::Module() const
{
    return Frame().m_card.Module();
}

CardReadingReport& MainWindowTestAccess::ReadingReport() const
{
    // The frame itself serves as the report, so a card reading driven by a test fills the real
    // window.
    return Frame();
}

void MainWindowTestAccess::Click(wxButton* button)
{
    PressButton(*button);
}

void MainWindowTestAccess::ChooseMenu(int id)
{
    MyKelvaneFrame& frame = Frame();
    wxMenuItem* item = frame.GetMenuBar()->FindItem(id);
    if (!item || !item->IsEnabled()) {
        ADD_FAILURE() << "menu item " << id << " is missing or disabled";
        return;
    }
    // The event goes straight to the frame and is handled before ProcessWindowEvent returns. It
    // turns no check mark over; ToggleMenuItem does that for check items.
    wxCommandEvent choice(wxEVT_MENU, id);
    choice.SetEventObject(&frame);
    frame.ProcessWindowEvent(choice);
}

void MainWindowTestAccess::ChooseTab(int page)
{
    ClickNotebookTab(*MainNotebook(), page);
}

void MainWindowTestAccess::LookAtTheReaders()
{
    Frame().LookAtTheReaders();
}

bool MainWindowTestAccess::Following() const
{
    return Frame().m_following;
}

void MainWindowTestAccess::StopTheWatchClock()
{
    // Only the timer stops; m_following is left alone, so Following() answers as before.
    Frame().m_watchTimer.Stop();
}

void MainWindowTestAccess::ToggleMenuItem(int id)
{
    wxMenuItem* item = Frame().GetMenuBar()->FindItem(id);
    if (!item || !item->IsEnabled() || !item->IsCheckable()) {
        ADD_FAILURE() << "menu item " << id << " is missing, disabled or no check item";
        return;
    }
    // What a click or the item's letter does: GTK's check item turns over and tells the
    // toolkit, which sends the menu event with the new state.
    gtk_menu_item_activate(GTK_MENU_ITEM(item->GetMenuItem()));
}

bool MainWindowTestAccess::MenuItemChecked(int id) const
{
    wxMenuItem* item = Frame().GetMenuBar()->FindItem(id);
    if (!item || !item->IsCheckable()) {
        ADD_FAILURE() << "menu item " << id << " is missing or no check item";
        return false;
    }
    // GTK's widget is asked, since it holds the state on screen. The false returned above
    // accompanies a failure already recorded.
    return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item->GetMenuItem()));
}
