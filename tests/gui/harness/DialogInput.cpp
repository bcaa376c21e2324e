#include "DialogInput.h"

#include <gtest/gtest.h>

namespace {

void CollectTextFields(wxWindow& window, std::vector<wxTextCtrl*>& fields)
{
    for (wxWindow* child : window.GetChildren()) {
        if (auto* field = dynamic_cast<wxTextCtrl*>(child))
            fields.push_back(field);
        CollectTextFields(*child, fields);
    }
}

wxKeyEvent KeyEvent(wxEventType type, wxWindow& target, int keyCode, wxChar character)
{
    wxKeyEvent event(type);
    event.m_keyCode = keyCode;
    event.m_uniChar = character;
    event.SetEventObject(&target);
    event.SetId(target.GetId());
    return event;
}

// Sends one key as GTK does: the key hook first, which rises from the focused control to its
// dialog (Escape cancels there), then key-down and character events to the control. True
// when the control's own default handling is due: no handler took the key.
bool SendKey(wxWindow& focus, int keyCode, wxChar character)
{
    wxKeyEvent hook = KeyEvent(wxEVT_CHAR_HOOK, focus, keyCode, character);
    if (focus.ProcessWindowEvent(hook))
        return false;

    wxKeyEvent down = KeyEvent(wxEVT_KEY_DOWN, focus, keyCode, character);
    bool defaultHandling = !focus.ProcessWindowEvent(down);
    if (defaultHandling) {
        wxKeyEvent typed = KeyEvent(wxEVT_CHAR, focus, keyCode, character);
        defaultHandling = !focus.ProcessWindowEvent(typed);
    }
    wxKeyEvent up = KeyEvent(wxEVT_KEY_UP, focus, keyCode, character);
    focus.ProcessWindowEvent(up);
    return defaultHandling;
}

} // namespace

std::vector<wxTextCtrl*> TextFields(wxWindow& window)
{
    std::vector<wxTextCtrl*> fields;
    CollectTextFields(window, fields);
    return fields;
}

wxButton* StandardButton(wxWindow& window, int id)
{
    return dynamic_cast<wxButton*>(window.FindWindow(id));
}

void TypeKeys(wxTextCtrl& field, const wxString& keys)
{
    for (const wxUniChar key : keys) {
        const wxChar character = key;
        // Letter keys carry their capital as the key code, as the toolkit reports them.
        const int keyCode =
            key.IsAscii() ? static_cast<int>(wxToupper(character)) : static_cast<int>(WXK_NONE);
        if (SendKey(field, keyCode, character))
            field.WriteText(wxString(key));
    }
}

void PressBackspace(wxTextCtrl& field)
{
    if (!SendKey(field, WXK_BACK, WXK_BACK))
        return;
    long from = 0;
    long to = 0;
    field.GetSelection(&from, &to);
    if (from == to && from > 0)
        --from;
    if (from < to)
        field.Remove(from, to);
}

void PressEscape(wxWindow& focus)
{
    SendKey(focus, WXK_ESCAPE, WXK_ESCAPE);
}

void PressButton(wxButton& button)
{
    if (!button.IsThisEnabled() || !button.IsEnabled()) {
        ADD_FAILURE() << "the button \"" << button.GetLabel().utf8_string()
                      << "\" is disabled and cannot be clicked";
        return;
    }
    wxCommandEvent click(wxEVT_BUTTON, button.GetId());
    click.SetEventObject(&button);
    button.ProcessWindowEvent(click);
}
