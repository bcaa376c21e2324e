#include "gui/AccessibleNames.h"

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The words of a label or a button as a screen reader should say them: no mnemonic marks,
// no padding blanks, no colon that only lines labels up.
wxString SpokenWords(const wxString& shown)
{
    wxString words = wxStripMenuCodes(shown);
    words.Trim(true).Trim(false);
    while (words.EndsWith(":")) {
        words.RemoveLast();
        words.Trim(true);
    }
    return words;
}

void SetAccessibleName(wxWindow& control, const wxString& name)
{
    if (AtkObject* accessible = gtk_widget_get_accessible(control.GetHandle()))
        atk_object_set_name(accessible, name.utf8_str());
}

bool IsField(wxWindow& control)
{
    return dynamic_cast<wxTextCtrl*>(&control) || dynamic_cast<wxComboBox*>(&control) ||
           dynamic_cast<wxChoice*>(&control);
}

// What the window says to a sighted holder: its labels, top to bottom, and whether it has
// anything the keyboard can reach.
struct WindowContent
{
    wxString labels;
    bool hasControls = false;
};

void CollectContent(wxWindow& parent, WindowContent& content)
{
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            if (!content.labels.empty())
                content.labels += '\n';
            content.labels += label->GetLabel();
        } else if (IsField(*child) || dynamic_cast<wxButton*>(child)) {
            content.hasControls = true;
        } else {
            CollectContent(*child, content);
        }
    }
}

// Goes through the children in the order they were made, which is the order they are laid
// out and read in: a label names the first field that follows it.
void NameChildren(wxWindow& parent, wxStaticText*& pendingLabel)
{
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            pendingLabel = label;
        } else if (IsField(*child)) {
            if (pendingLabel) {
                const wxString words = SpokenWords(pendingLabel->GetLabel());
                SetAccessibleName(*child, words);
                // A list's text, where a screen reader lands in it, is a field of its own.
                if (dynamic_cast<wxComboBox*>(child) && GTK_IS_BIN(child->GetHandle())) {
                    if (GtkWidget* text = gtk_bin_get_child(GTK_BIN(child->GetHandle())))
                        atk_object_set_name(gtk_widget_get_accessible(text), words.utf8_str());
                }
                // The label becomes the field's mnemonic widget: GTK then relates the two
                // (labelled-by, label-for) for assistive technologies.
                if (GTK_IS_LABEL(pendingLabel->GetHandle()))
                    gtk_label_set_mnemonic_widget(GTK_LABEL(pendingLabel->GetHandle()),
                                                  child->GetHandle());
            }
            pendingLabel = nullptr;
        } else if (auto* button = dynamic_cast<wxButton*>(child)) {
            SetAccessibleName(*button, SpokenWords(button->GetLabel()));
        } else {
            NameChildren(*child, pendingLabel);
        }
    }
}

} // namespace

void NameControlsForAssistiveTechnologies(wxWindow& window)
{
    wxStaticText* pendingLabel = nullptr;
    NameChildren(window, pendingLabel);

    if (!window.IsTopLevel())
        return;
    WindowContent content;
    CollectContent(window, content);
    if (!content.hasControls && !content.labels.empty()) {
        if (AtkObject* accessible = gtk_widget_get_accessible(window.GetHandle()))
            atk_object_set_description(accessible, content.labels.utf8_str());
    }
}

void DescribePicture(wxStaticBitmap& picture, const wxString& words)
{
    SetAccessibleName(picture, words);
    AtkObject* accessible = gtk_widget_get_accessible(picture.GetHandle());
    if (accessible && ATK_IS_IMAGE(accessible))
        atk_image_set_image_description(ATK_IMAGE(accessible), words.utf8_str());
}
